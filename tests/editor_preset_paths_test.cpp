// Where the preset dialogs open and what file name an export ends up with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "editor/preset_file_dialog.h"

namespace {

using flm::forcePresetExtension;
using flm::kPresetPathCapacity;
using flm::resolveDialogFolder;

TEST(PresetExtension, ReplacesTheLastExtensionOfTheFileName) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    for (const Case& c : {
             Case{"/home/me/bass.txt", "/home/me/bass.xml"},
             Case{"/home/me/bass.xml", "/home/me/bass.xml"},
             Case{"/home/me/a.b.c", "/home/me/a.b.xml"},
             Case{"/home/me/bass", "/home/me/bass.xml"},
             Case{"/home/me/bass.old", "/home/me/bass.xml"},
             Case{"/home/me/.old", "/home/me/.xml"},
             Case{"bass", "bass.xml"},
             Case{"/home/me/bass.", "/home/me/bass.xml"},
             // A dot in a folder name is no extension: the file stays in its folder.
             Case{"/home/jo.smith/bass", "/home/jo.smith/bass.xml"},
             Case{"/home/jo.smith/rig.v2/bass.txt", "/home/jo.smith/rig.v2/bass.xml"},
         }) {
        char path[kPresetPathCapacity];
        std::snprintf(path, sizeof path, "%s", c.chosen);
        EXPECT_TRUE(forcePresetExtension(path, sizeof path)) << c.chosen;
        EXPECT_STREQ(path, c.saved) << c.chosen;
    }
}

TEST(PresetExtension, RefusesAResultThatWouldNotFitTheBuffer) {
    char path[kPresetPathCapacity];
    // 1019 characters plus ".xml" and the terminator fill the buffer exactly.
    std::string fits = "/" + std::string(1018, 'f');
    std::snprintf(path, sizeof path, "%s", fits.c_str());
    EXPECT_TRUE(forcePresetExtension(path, sizeof path));
    EXPECT_EQ(std::strlen(path), 1023u);
    EXPECT_STREQ(path + 1019, ".xml");

    std::string tooLong = "/" + std::string(1019, 'f');  // 1020 characters, no dot
    std::snprintf(path, sizeof path, "%s", tooLong.c_str());
    EXPECT_FALSE(forcePresetExtension(path, sizeof path));
    EXPECT_EQ(std::string(path), tooLong) << "a refused path is left as it was";

    // Cutting an extension first makes room.
    std::string withExtension = "/" + std::string(1015, 'f') + ".txt";
    ASSERT_EQ(withExtension.size(), 1020u);
    std::snprintf(path, sizeof path, "%s", withExtension.c_str());
    EXPECT_TRUE(forcePresetExtension(path, sizeof path));
    EXPECT_EQ(std::string(path), withExtension.substr(0, 1016) + ".xml");
}

// Runs each test with HOME and XDG_CONFIG_HOME inside a fresh folder.
class DialogFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/flm-home-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        saveEnv("HOME", savedHome, hadHome);
        saveEnv("XDG_CONFIG_HOME", savedConfig, hadConfig);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        restoreEnv("HOME", savedHome, hadHome);
        restoreEnv("XDG_CONFIG_HOME", savedConfig, hadConfig);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    static void saveEnv(const char* name, std::string& value, bool& had) {
        const char* v = std::getenv(name);
        had = v != nullptr;
        value = had ? v : "";
    }
    static void restoreEnv(const char* name, const std::string& value, bool had) {
        if (had) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    void makeFolder(const std::string& relative) {
        ASSERT_EQ(mkdir((home + "/" + relative).c_str(), 0700), 0) << relative;
    }
    void writeUserDirs(const std::string& configFolder, const std::string& text) {
        std::ofstream(configFolder + "/user-dirs.dirs") << text;
    }

    std::string home;
    std::string savedHome, savedConfig;
    bool hadHome = false, hadConfig = false;
};

TEST_F(DialogFolderTest, DesktopIsTheHomeFolderWhenThereIsNoDesktop) {
    EXPECT_EQ(resolveDialogFolder("~/Desktop/"), home + "/");
}

TEST_F(DialogFolderTest, DesktopFolderUnderHomeIsUsedWhenItExists) {
    makeFolder("Desktop");
    EXPECT_EQ(resolveDialogFolder("~/Desktop/"), home + "/Desktop/");
}

TEST_F(DialogFolderTest, XdgDesktopFolderComesFirst) {
    makeFolder("Desktop");
    makeFolder("Schreibtisch");
    makeFolder(".config");
    writeUserDirs(home + "/.config",
                  "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(resolveDialogFolder("~/Desktop/"), home + "/Schreibtisch/");
}

TEST_F(DialogFolderTest, XdgConfigHomeIsWhereTheUserDirsFileLives) {
    makeFolder("cfg");
    makeFolder("Bureau");
    setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    writeUserDirs(home + "/cfg", "XDG_DESKTOP_DIR=\"" + home + "/Bureau\"\n");
    EXPECT_EQ(resolveDialogFolder("~/Desktop/"), home + "/Bureau/");
}

TEST_F(DialogFolderTest, XdgEntryNamingAMissingFolderFallsBack) {
    makeFolder(".config");
    makeFolder("Desktop");
    writeUserDirs(home + "/.config", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n");
    EXPECT_EQ(resolveDialogFolder("~/Desktop/"), home + "/Desktop/");
}

TEST_F(DialogFolderTest, OtherPathsResolveUnderHomeOrStandAsTheyAre) {
    EXPECT_EQ(resolveDialogFolder("~/presets/"), home + "/presets/");
    EXPECT_EQ(resolveDialogFolder("/tmp/x/"), "/tmp/x/");
}

}  // namespace

// The file dialog: the arguments the dialog program gets, and what run()
// makes of its answers, through a scripted runner; then the real process
// runner on ordinary programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/file_selector.h"

namespace {

using VSTGUI::CFileSelector;
using VSTGUI::DialogOutcome;

// The scripted dialog: records what it was asked and answers as told.
struct Script {
    DialogOutcome answer;
    std::vector<std::string> argv;
    std::size_t limit = 0;
    int calls = 0;
};
Script gScript;

DialogOutcome scriptedRunner(const std::vector<std::string>& argv, std::size_t limit) {
    gScript.argv = argv;
    gScript.limit = limit;
    ++gScript.calls;
    DialogOutcome out = gScript.answer;
    if (out.output.size() > limit + 1) {
        out.output.resize(limit + 1);  // as the real runner keeps no more
    }
    return out;
}

class FileSelectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gScript = Script();
        CFileSelector::setDialogRunner(scriptedRunner);
        char templ[] = "/tmp/flm_gui_fs_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        std::memset(&type_, 0, sizeof type_);
        std::snprintf(type_.macType, sizeof type_.macType, "xml");
        std::snprintf(type_.dosType, sizeof type_.dosType, "xml");
        std::snprintf(type_.unixType, sizeof type_.unixType, "xml");
        std::snprintf(type_.mimeType1, sizeof type_.mimeType1, "xml");
    }
    void TearDown() override {
        CFileSelector::setDialogRunner(nullptr);
        for (const std::string& f : files_) {
            std::remove(f.c_str());
        }
        rmdir((dir_ + "/sub.d").c_str());
        rmdir(dir_.c_str());
    }

    // The record the preset dialog builds.
    VstFileSelect request(VstInt32 command, const char* title, char* initial) {
        VstFileSelect s;
        std::memset(&s, 0, sizeof s);
        s.command = command;
        s.type = kVstFileType;
        s.nbFileTypes = 1;
        s.fileTypes = &type_;
        std::snprintf(s.title, sizeof s.title, "%s", title);
        s.initialPath = initial;
        s.returnPath = path_;
        return s;
    }
    std::string touch(const std::string& name) {
        const std::string p = dir_ + "/" + name;
        std::FILE* f = std::fopen(p.c_str(), "w");
        if (f != nullptr) {
            std::fclose(f);
        }
        files_.push_back(p);
        return p;
    }
    VstInt32 answer(VstInt32 command, const std::string& output, int status = 0) {
        gScript.answer.started = true;
        gScript.answer.exitStatus = status;
        gScript.answer.output = output;
        std::memset(path_, 'x', sizeof path_);
        char initial[] = "~/Desktop/";
        VstFileSelect s = request(command, "Import Preset", initial);
        CFileSelector selector(nullptr);
        return selector.run(&s);
    }

    std::string dir_;
    std::vector<std::string> files_;
    VstFileType type_;
    char path_[1024];
};

bool has(const std::vector<std::string>& argv, const std::string& a) {
    return std::find(argv.begin(), argv.end(), a) != argv.end();
}

TEST_F(FileSelectorTest, OpenDialogArgumentsArePlainWordsWithTheXmlFilter) {
    char initial[1024];
    std::snprintf(initial, sizeof initial, "%s/", dir_.c_str());
    VstFileSelect s = request(kVstFileLoad, "Import; $(rm -rf /) 'Preset'", initial);
    CFileSelector selector(nullptr);
    selector.run(&s);
    ASSERT_EQ(gScript.calls, 1);
    const std::vector<std::string>& argv = gScript.argv;
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], "zenity");
    EXPECT_TRUE(has(argv, "--file-selection"));
    EXPECT_TRUE(has(argv, "--title=Import; $(rm -rf /) 'Preset'")) << "one argument, untouched";
    EXPECT_TRUE(has(argv, "--filename=" + dir_ + "/"));
    EXPECT_TRUE(has(argv, "--file-filter=XML files | *.xml"));
    EXPECT_FALSE(has(argv, "--save"));
    EXPECT_EQ(gScript.limit, 1024u);
}

TEST_F(FileSelectorTest, SaveDialogAsksForSaveAndTildeMeansHome) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    VstFileSelect s;
    std::memset(&s, 0, sizeof s);
    char initial[] = "~/";
    s = request(kVstFileSave, "Export Preset", initial);
    const std::vector<std::string> argv = CFileSelector::buildArguments(s, 0x1234);
    EXPECT_TRUE(has(argv, "--save"));
    EXPECT_TRUE(has(argv, "--title=Export Preset"));
    EXPECT_TRUE(has(
        argv, std::string("--filename=") + home + (home[std::strlen(home) - 1] == '/' ? "" : "/")));
    EXPECT_TRUE(has(argv, "--attach=4660"));

    // A folder that does not exist starts the dialog at home instead.
    char missing[] = "/nonexistent-folder-for-the-test/";
    s = request(kVstFileSave, "Export Preset", missing);
    const std::vector<std::string> fallback = CFileSelector::buildArguments(s, 0);
    EXPECT_FALSE(has(fallback, "--filename=/nonexistent-folder-for-the-test/"));
    for (const std::string& a : fallback) {
        EXPECT_EQ(a.rfind("--attach", 0), std::string::npos);
    }
}

TEST_F(FileSelectorTest, OpenAcceptsOnlyAnExistingRegularFile) {
    const std::string file = touch("bass.xml");
    ASSERT_EQ(mkdir((dir_ + "/sub.d").c_str(), 0700), 0);
    struct Case {
        std::string output;
        int status;
        VstInt32 expected;
    };
    const Case cases[] = {
        {file + "\n", 0, 1},
        {file, 0, 1},                       // no line feed at the end
        {dir_ + "/missing.xml\n", 0, 0},    // does not exist
        {dir_ + "/sub.d\n", 0, 0},          // a folder
        {file + "\n", 1, 0},                // cancelled
        {file + "\n", -1, 0},               // ended by a signal
        {"\n", 0, 0},                       // nothing chosen
        {"bass.xml\n", 0, 0},               // not a full path
        {file + "\n" + file + "\n", 0, 0},  // two answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(answer(kVstFileLoad, c.output, c.status), c.expected);
        if (c.expected == 1) {
            EXPECT_STREQ(path_, file.c_str());
        } else {
            EXPECT_STREQ(path_, "") << "the buffer is left empty";
        }
    }
}

TEST_F(FileSelectorTest, MissingDialogProgramAnswersZero) {
    gScript.answer.started = false;
    gScript.answer.exitStatus = -1;
    std::memset(path_, 'x', sizeof path_);
    char initial[] = "/tmp/";
    VstFileSelect s = request(kVstFileLoad, "Import Preset", initial);
    CFileSelector selector(nullptr);
    EXPECT_EQ(selector.run(&s), 0);
    EXPECT_STREQ(path_, "");
    EXPECT_EQ(selector.run(nullptr), 0);
}

TEST_F(FileSelectorTest, SaveAddsTheExtensionOnlyWhenTheNameHasNone) {
    struct Case {
        std::string typed;
        std::string result;
    };
    const Case cases[] = {
        {"/home/u/bass", "/home/u/bass.xml"},       {"/home/u/bass.xml", "/home/u/bass.xml"},
        {"/home/u/bass.txt", "/home/u/bass.txt"},  // the editor's own rule replaces it
        {"/home/u.v/bass", "/home/u.v/bass.xml"},  // a dot in a folder is no extension
        {"/home/u/.hidden", "/home/u/.hidden.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(answer(kVstFileSave, c.typed + "\n"), 1);
        EXPECT_EQ(std::string(path_), c.result);
    }
    EXPECT_EQ(answer(kVstFileSave, "/home/u/\n"), 0) << "a folder is no file name";
}

TEST_F(FileSelectorTest, AnAnswerLongerThanTheBufferIsRefused) {
    // 1023 characters fit with the terminator; the added extension must fit too.
    const std::string fits = "/" + std::string(1018, 'a') + ".xml";
    ASSERT_EQ(fits.size(), 1023u);
    EXPECT_EQ(answer(kVstFileSave, fits + "\n"), 1);
    EXPECT_EQ(std::string(path_), fits);

    const std::string tooLong = "/" + std::string(1023, 'a');
    EXPECT_EQ(answer(kVstFileSave, tooLong + "\n"), 0);
    EXPECT_STREQ(path_, "");
    const std::string noRoomForExtension = "/" + std::string(1020, 'a');
    EXPECT_EQ(answer(kVstFileSave, noRoomForExtension + "\n"), 0);
    EXPECT_STREQ(path_, "");
    EXPECT_EQ(answer(kVstFileSave, "/" + std::string(5000, 'b') + "\n"), 0);
}

TEST_F(FileSelectorTest, ASmallerReturnBufferIsHonoured) {
    gScript.answer = DialogOutcome{true, 0, "/tmp/a-rather-long-name.xml\n"};
    char small[16];
    char initial[] = "/tmp/";
    VstFileSelect s = request(kVstFileSave, "Export Preset", initial);
    s.returnPath = small;
    s.sizeReturnPath = sizeof small;
    CFileSelector selector(nullptr);
    EXPECT_EQ(selector.run(&s), 0);
    EXPECT_EQ(gScript.limit, sizeof small);
    EXPECT_STREQ(small, "");
}

// --- the real process runner, on programs every machine has ---------------

TEST(DialogProcessTest, ArgumentsReachTheProgramWithoutAShell) {
    const DialogOutcome out =
        CFileSelector::runProcess({"printf", "%s|%s", "a b; echo x", "$(id)"}, 1024);
    EXPECT_TRUE(out.started);
    EXPECT_EQ(out.exitStatus, 0);
    EXPECT_EQ(out.output, "a b; echo x|$(id)");
}

TEST(DialogProcessTest, OutputIsBoundedAndTheProgramIsDrained) {
    const DialogOutcome out = CFileSelector::runProcess({"head", "-c", "200000", "/dev/zero"}, 100);
    EXPECT_TRUE(out.started);
    EXPECT_EQ(out.exitStatus, 0) << "the program finished instead of blocking on the pipe";
    EXPECT_EQ(out.output.size(), 101u);
}

TEST(DialogProcessTest, ExitStatusAndMissingProgramAreReported) {
    EXPECT_EQ(CFileSelector::runProcess({"false"}, 10).exitStatus, 1);
    const DialogOutcome missing =
        CFileSelector::runProcess({"no-such-dialog-program-anywhere"}, 10);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(CFileSelector::runProcess({}, 10).started);
}

}  // namespace

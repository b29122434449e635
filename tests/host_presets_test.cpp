// Preset files on the host's command line: --preset applies one before the
// render, --export writes the values in force after everything was applied.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/amp_engine.h"
#include "plugin/effect.h"
#include "plugin/preset_document.h"
#include "tests/test_support.h"

namespace flm {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class HostPresets : public flm::test::ScratchFolderTest {
  protected:
    HostPresets() : ScratchFolderTest("host_presets_work") {}

    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        in = dir + "/in.wav";
        const std::string riff = std::string(FLM_BINARY_DIR) + "/host/make_bass_riff";
        ASSERT_EQ(std::system(("'" + riff + "' '" + in + "' --seconds 0.05").c_str()), 0);
    }

    // Exit status of flmhost with args; its standard error goes to err.
    int host(const std::string& args) {
        const std::string errFile = dir + "/err.txt";
        const std::string cmd = "'" + std::string(FLM_BINARY_DIR) + "/host/flmhost' " + args +
                                " >/dev/null 2>'" + errFile + "' </dev/null";
        const int raw = std::system(cmd.c_str());
        err = slurp(errFile);
        std::remove(errFile.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::string render(const std::string& options) {
        return "render '" + in + "' '" + dir + "/out.wav' " + options;
    }

    // The file a fresh instance writes after the given changes.
    template <class Change>
    std::string expectedExport(Change change) {
        std::unique_ptr<Effect> effect(new Effect(nullptr));
        change(*effect);
        const std::string path = dir + "/expected.xml";
        savePresetToFile(path.c_str(), effect.get());
        return slurp(path);
    }

    std::string in, err;
};

TEST_F(HostPresets, ExportWritesTheCurrentValues) {
    ASSERT_EQ(host(render("--export '" + dir + "/now.xml'")), 0) << err;
    EXPECT_EQ(slurp(dir + "/now.xml"), expectedExport([](Effect&) {}));
    const std::string text = slurp(dir + "/now.xml");
    EXPECT_NE(text.find(" master_volume=\"0.661017\""), std::string::npos);
}

TEST_F(HostPresets, PresetAppliesAfterProgramAndBeforeSettings) {
    std::ofstream(dir + "/p.xml") << "<FLMProPreset cabinet=\"0.75\" master_volume=\"0.25\" "
                                     "mode=\"1\"/>";
    ASSERT_EQ(host(render("--program 7 --preset '" + dir + "/p.xml' --set Volume=0.9 --export '" +
                          dir + "/e.xml'")),
              0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(slurp(dir + "/e.xml"), expectedExport([](Effect& e) {
                  e.setProgram(7);
                  for (int i = 0; i < kParameterCount; ++i) {
                      e.setParameter(i, 0.5f);
                  }
                  e.setParameter(flm::AmpEngine::kCabinet, 0.75f);
                  e.setParameter(flm::AmpEngine::kMode, 1.0f);
                  e.setParameter(flm::AmpEngine::kVolume, 0.9f);
              }));
}

TEST_F(HostPresets, ExportedFileReadsBackAsTheSameState) {
    ASSERT_EQ(host(render("--program 13 --set Deep=0.123 --export '" + dir + "/a.xml'")), 0);
    ASSERT_EQ(host(render("--preset '" + dir + "/a.xml' --export '" + dir + "/b.xml'")), 0);
    EXPECT_EQ(slurp(dir + "/a.xml"), slurp(dir + "/b.xml"));
    EXPECT_NE(slurp(dir + "/b.xml").find(" deep=\"0.123\""), std::string::npos);
}

TEST_F(HostPresets, BadDocumentPrintsTheReadersLineAndChangesNothing) {
    std::ofstream(dir + "/wrong.xml") << "<SomethingElse mode=\"1\"/>";
    std::ofstream(dir + "/empty.xml");
    for (const char* name : {"wrong.xml", "empty.xml"}) {
        ASSERT_EQ(host(render("--preset '" + dir + "/" + name + "' --export '" + dir + "/e.xml'")),
                  0);
        EXPECT_EQ(err, kInvalidPresetMessage) << name;
        EXPECT_EQ(slurp(dir + "/e.xml"), expectedExport([](Effect&) {})) << name;
    }
}

TEST_F(HostPresets, UnreadableOrUnwritablePathsAreHostErrors) {
    const std::string out = dir + "/out.wav";
    const struct {
        std::string options;
        const char* message;
    } cases[] = {
        {"--preset '" + dir + "/missing.xml'", "cannot read preset file"},
        {"--preset '" + dir + "'", "is a directory"},
        {"--preset", "needs an argument"},
        {"--export '" + dir + "/no/such/folder/e.xml'", "cannot write preset file"},
        {"--export '" + dir + "'", "cannot write preset file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host(render(c.options)), 1) << c.options;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.options << "\n" << err;
        EXPECT_EQ(err.rfind("flmhost: ", 0), 0u) << err;
        EXPECT_FALSE(std::ifstream(out).good()) << c.options;
    }
}

}  // namespace
}  // namespace flm

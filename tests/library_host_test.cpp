// The command-line host on the library path: renders through the host
// library binding, Master Bypass, session files with the saved control
// state, the page table, and the errors, checked from the files and texts
// the host leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/page_table.h"
#include "tests/host_run.h"
#include "tests/test_support.h"

namespace {

using namespace flmtest;

const std::string kHost = std::string(FLM_BINARY_DIR) + "/host/flmhost";
const std::string kRiff = std::string(FLM_BINARY_DIR) + "/host/make_bass_riff";

class LibraryHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        work = flm::test::freshScratchFolder("library_host_test_work");
        ASSERT_FALSE(HasFailure()) << "no scratch folder";
        mono = path("mono.wav");
        stereo48 = path("stereo48.wav");
        ASSERT_EQ(runProgram(kRiff, q(mono) + " --seconds 1", work).status, 0);
        ASSERT_EQ(
            runProgram(kRiff, q(stereo48) + " --seconds 1 --rate 48000 --channels 2", work).status,
            0);
    }

    std::string path(const std::string& name) const { return work + "/" + name; }
    static std::string q(const std::string& s) { return "'" + s + "'"; }
    Result flmhost(const std::string& args) { return runProgram(kHost, args, work); }
    Wav wav(const std::string& file) {
        Wav w;
        EXPECT_TRUE(readWav(file, w)) << file;
        return w;
    }
    // One channel of an interleaved file.
    static std::vector<float> channel(const Wav& w, int c) {
        std::vector<float> v;
        for (std::size_t k = static_cast<std::size_t>(c); k < w.samples.size();
             k += static_cast<std::size_t>(w.channels)) {
            v.push_back(w.samples[k]);
        }
        return v;
    }

    std::string work, mono, stereo48;
};

TEST_F(LibraryHostTest, MonoTypeWritesOneChannelAsThePluginPathsLeft) {
    const std::string viaLibrary = path("library.wav"), viaPlugin = path("plugin.wav");
    const std::string set = " --set volume=0.375 --set 'bright=0.25'";
    Result r = flmhost("render " + q(mono) + " " + q(viaLibrary) + " --via library" + set);
    ASSERT_EQ(r.status, 0) << r.err;
    r = flmhost("render " + q(mono) + " " + q(viaPlugin) + set);
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav library = wav(viaLibrary), plugin = wav(viaPlugin);
    EXPECT_EQ(library.channels, 1);
    EXPECT_EQ(library.rate, 44100);
    EXPECT_EQ(library.frames(), 44100u);
    EXPECT_EQ(library.samples, channel(plugin, 0));
}

TEST_F(LibraryHostTest, StereoTypeRunsAtTheFilesRate) {
    const std::string viaLibrary = path("library.wav"), viaPlugin = path("plugin.wav");
    ASSERT_EQ(flmhost("render " + q(stereo48) + " " + q(viaLibrary) + " --via library --block 333")
                  .status,
              0);
    ASSERT_EQ(flmhost("render " + q(stereo48) + " " + q(viaPlugin) + " --block 333").status, 0);
    const Wav library = wav(viaLibrary);
    EXPECT_EQ(library.channels, 2);
    EXPECT_EQ(library.rate, 48000);
    EXPECT_EQ(library.samples, wav(viaPlugin).samples);
}

TEST_F(LibraryHostTest, BypassCopiesTheInput) {
    const std::string out = path("bypassed.wav");
    ASSERT_EQ(flmhost("render " + q(stereo48) + " " + q(out) + " --via library --bypass").status,
              0);
    EXPECT_EQ(wav(out).samples, wav(stereo48).samples);
}

TEST_F(LibraryHostTest, SessionFileCarriesTheControlState) {
    const std::string first = path("first.wav"), second = path("second.wav");
    const std::string session = path("rig.flmsession");
    Result r = flmhost("render " + q(mono) + " " + q(first) +
                       " --via library --set Volume=0.2 --set 27=1 --state-out " + q(session));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = readAll(session);
    ASSERT_EQ(bytes.size(), 64u + 908u);
    EXPECT_EQ(bytes.compare(0, 8, std::string("FLMSESS\0", 8)), 0);
    EXPECT_EQ(bytes.substr(12, 4), "Kvrn");
    EXPECT_EQ(bytes.substr(16, 4), "flmp");
    EXPECT_EQ(bytes.substr(20, 4), "uiRT");
    EXPECT_EQ(bytes.substr(24, 4), "elck");
    EXPECT_EQ(bytes.substr(28, 24), std::string("Complete Controls State\0", 24));
    EXPECT_EQ(bytes.substr(64 + 56, 4), std::string("\1\1\1\1"));

    // The stereo type takes a state saved by the mono one.
    r = flmhost("render " + q(mono) + " " + q(second) + " --via library --state-in " + q(session));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(wav(second).samples, wav(first).samples);
    const std::string resaved = path("again.flmsession");
    r = flmhost("render " + q(stereo48) + " " + q(path("stereo.wav")) +
                " --via library --state-in " + q(session) + " --state-out " + q(resaved));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string again = readAll(resaved);
    EXPECT_EQ(again.substr(20, 4), "rtst");
    EXPECT_EQ(again.substr(24), bytes.substr(24));
}

TEST_F(LibraryHostTest, DamagedSessionFilesAreRefusedAndChangeNothing) {
    const std::string session = path("good.flmsession");
    ASSERT_EQ(flmhost("render " + q(mono) + " " + q(path("x.wav")) + " --via library --state-out " +
                      q(session))
                  .status,
              0);
    const std::string good = readAll(session);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"header cut short", good.substr(0, 40)},
        {"chunk cut short", good.substr(0, good.size() - 5)},
        {"longer than it says", good + "extra"},
    };
    const auto patched = [&good](std::size_t at, const std::string& with) {
        std::string b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    cases.push_back({"other magic", patched(0, "XLM")});
    cases.push_back({"other version", patched(8, std::string("\0\0\0\2", 4))});
    cases.push_back({"other maker", patched(12, "Acme")});
    cases.push_back({"other type", patched(20, "zzzz")});
    cases.push_back({"other chunk", patched(24, "abcd")});
    cases.push_back({"huge chunk length", patched(60, "\xFF\xFF\xFF\xF0")});
    cases.push_back({"chunk with a bad marker", patched(64 + 57, "\2")});
    cases.push_back({"chunk with a lying size", patched(64, "\xFF\x0F")});
    const std::string out = path("out.wav");
    {
        std::ofstream keep(out);
        keep << "left as it was";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = path("bad.flmsession");
        {
            std::ofstream f(bad, std::ios::binary);
            f << c.bytes;
        }
        const Result r =
            flmhost("render " + q(mono) + " " + q(out) + " --via library --state-in " + q(bad));
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.rfind("flmhost: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(readAll(out), "left as it was");
    }
    const Result missing = flmhost("render " + q(mono) + " " + q(out) +
                                   " --via library --state-in " + q(path("none")));
    EXPECT_NE(missing.status, 0);
    const Result folder =
        flmhost("render " + q(mono) + " " + q(out) + " --via library --state-in " + q(work));
    EXPECT_NE(folder.status, 0);
    EXPECT_EQ(readAll(out), "left as it was");
}

TEST_F(LibraryHostTest, PageTablePrintsTheResourceByteForByte) {
    const Result r = flmhost("pagetable");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(flm::kPageTableText, flm::kPageTableSize));
    EXPECT_NE(flmhost("pagetable extra").status, 0);
}

TEST_F(LibraryHostTest, OptionsThatDoNotFitArePlainErrors) {
    const std::string out = path("out.wav");
    for (const std::string& args :
         {q(mono) + " " + q(out) + " --type mono", q(mono) + " " + q(out) + " --bypass",
          q(mono) + " " + q(out) + " --via library --program 3",
          q(mono) + " " + q(out) + " --via library --export " + q(path("e.xml")),
          q(mono) + " " + q(out) + " --via elsewhere",
          q(mono) + " " + q(out) + " --via library --type quad",
          q(mono) + " " + q(out) + " --via library --type stereo",
          q(stereo48) + " " + q(out) + " --via library --type mono",
          q(mono) + " " + q(out) + " --via library --set nothing=1",
          q(mono) + " " + q(out) + " --via library --set Volume=loud",
          q(mono) + " " + q(out) + " --via library --state-out " + q(work)}) {
        SCOPED_TRACE(args);
        const Result r = flmhost("render " + args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.rfind("flmhost: ", 0), 0u) << r.err;
        EXPECT_FALSE(std::ifstream(out).good());
    }
    // The window on the library path runs silent and has its own controls.
    for (const std::string& args :
         {std::string("--via library --play ") + q(mono), std::string("--via library --input"),
          std::string("--via library --bypass"), std::string("--via library --program 2"),
          std::string("--type mono")}) {
        SCOPED_TRACE(args);
        const Result r = flmhost("window " + args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.rfind("flmhost: ", 0), 0u) << r.err;
    }
}

}  // namespace

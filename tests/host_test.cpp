// The command-line host as a user runs it: listings, renders and the error
// cases, checked from the files and texts it leaves.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/amp_engine.h"
#include "plugin/effect.h"
#include "plugin/parameter_table.h"
#include "tests/host_run.h"

namespace {

using namespace flmtest;

const std::string kHost = std::string(FLM_BINARY_DIR) + "/host/flmhost";
const std::string kRiff = std::string(FLM_BINARY_DIR) + "/host/make_bass_riff";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string f; in >> f;) {
        result.push_back(f);
    }
    return result;
}

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::string(FLM_BINARY_DIR) + "/host_test_work/" + info->name();
        ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    }

    Result run(const std::string& program, const std::string& args) {
        return runProgram(program, args, dir);
    }

    Result host(const std::string& args) { return run(kHost, args); }

    std::string makeRiff(const std::string& name, const std::string& args) {
        const std::string path = dir + "/" + name;
        const Result r = run(kRiff, "'" + path + "' " + args);
        EXPECT_EQ(r.status, 0) << r.err;
        return path;
    }

    // Number of names in the work directory, hidden temporaries included.
    int entries() {
        int n = 0;
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d)) {
                n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
            }
            closedir(d);
        }
        return n;
    }

    std::string dir;
};

TEST_F(HostTest, ParamsPrintsEveryNameLabelDisplayAndValue) {
    const Result r = host("params");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 54u);  // header and 53 parameters

    std::unique_ptr<flm::Effect> reference(new flm::Effect(nullptr));
    for (int i = 0; i < flm::kParameterCount; ++i) {
        const std::vector<std::string> f = fields(rows[static_cast<std::size_t>(i) + 1]);
        ASSERT_EQ(f.size(), 5u) << rows[static_cast<std::size_t>(i) + 1];
        char label[16], display[16];
        reference->getParameterLabel(i, label);
        reference->getParameterDisplay(i, display);
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_EQ(f[1], std::string(flm::kParameterTable[i].name).substr(0, 8));
        EXPECT_EQ(f[2], flm::kParameterTable[i].label);
        EXPECT_EQ(f[3], display);
        EXPECT_NEAR(std::stof(f[4]), reference->getParameter(i), 5e-7) << i;
    }
    EXPECT_EQ(fields(rows[2])[1], "Crossove");
}

TEST_F(HostTest, ProgramsListsTheTwentyNamesAndMarksTheCurrentOne) {
    const Result r = host("programs");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 20u);
    std::unique_ptr<flm::Effect> reference(new flm::Effect(nullptr));
    for (int p = 0; p < 20; ++p) {
        char name[32];
        reference->getProgramNameIndexed(0, p, name);
        const std::string& row = rows[static_cast<std::size_t>(p)];
        EXPECT_EQ(row.substr(6), name) << row;
        EXPECT_EQ(row[0] == '*', p == 2) << row;
    }
}

TEST_F(HostTest, RenderGivesStereoFloatOfTheInputsLengthAndRate) {
    struct Case {
        const char* riff;
        const char* options;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"--seconds 0.5 --rate 48000 --channels 2", "--block 300", 2, 48000},
        {"--seconds 0.2 --channels 1", "", 1, 44100},
    };
    for (const Case& c : cases) {
        const std::string in = makeRiff("in.wav", c.riff);
        const std::string out = dir + "/out.wav";
        const Result r = host("render '" + in + "' '" + out + "' " + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        Wav source, rendered;
        ASSERT_TRUE(readWav(in, source));
        ASSERT_TRUE(readWav(out, rendered));
        EXPECT_EQ(source.channels, c.channels) << c.riff;
        EXPECT_EQ(rendered.channels, 2) << c.riff;
        EXPECT_EQ(rendered.format, 3) << c.riff;
        EXPECT_EQ(rendered.bits, 32) << c.riff;
        EXPECT_EQ(rendered.rate, c.rate) << c.riff;
        EXPECT_EQ(rendered.frames(), source.frames()) << c.riff;
        EXPECT_EQ(entries(), 2) << "no temporary file is left";
    }
}

TEST_F(HostTest, RenderMatchesTheSamePluginDrivenDirectly) {
    const std::string in = makeRiff("in.wav", "--seconds 0.3 --channels 2");
    const std::string out = dir + "/out.wav";
    const Result r = host("render '" + in + "' '" + out +
                          "' --program 5 --set VOLUME=0.3 --set chorus_enable=1 --set 28=0.7 "
                          "--block 1000");
    ASSERT_EQ(r.status, 0) << r.err;
    Wav source, rendered;
    ASSERT_TRUE(readWav(in, source));
    ASSERT_TRUE(readWav(out, rendered));

    std::unique_ptr<flm::Effect> effect(new flm::Effect(nullptr));
    effect->setSampleRate(44100.0f);
    effect->resume();
    effect->setProgram(5);
    effect->setParameter(flm::AmpEngine::kVolume, 0.3f);
    effect->setParameter(flm::AmpEngine::kChorus, 1.0f);
    effect->setParameter(flm::AmpEngine::kCLevel, 0.7f);
    const std::size_t frames = source.frames();
    std::vector<float> a(frames), b(frames), l(frames), rr(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        a[k] = source.samples[2 * k];
        b[k] = source.samples[2 * k + 1];
    }
    for (std::size_t at = 0; at < frames; at += 1000) {
        float* ins[2] = {a.data() + at, b.data() + at};
        float* outs[2] = {l.data() + at, rr.data() + at};
        effect->processReplacing(ins, outs,
                                 static_cast<VstInt32>(std::min<std::size_t>(1000, frames - at)));
    }
    ASSERT_EQ(rendered.frames(), frames);
    for (std::size_t k = 0; k < frames; ++k) {
        ASSERT_EQ(rendered.samples[2 * k], l[k]) << k;
        ASSERT_EQ(rendered.samples[2 * k + 1], rr[k]) << k;
    }
}

TEST_F(HostTest, EachErrorExitsNonZeroWithOneLineAndChangesNothing) {
    const std::string in = makeRiff("in.wav", "--seconds 0.1");
    const std::string text = dir + "/notes.txt";
    std::ofstream(text) << "not audio\n";
    const std::string out = dir + "/out.wav";
    std::ofstream(out) << "previous";

    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"render '" + dir + "/missing.wav' '" + out + "'", "cannot read input"},
        {"render '" + dir + "' '" + out + "'", "is a directory"},
        {"render '" + text + "' '" + out + "'", "unsupported audio format"},
        {"render '" + in + "' '" + out + "' --set NoSuchKnob=0.5",
         "unknown parameter 'NoSuchKnob'"},
        {"render '" + in + "' '" + out + "' --set Volume=loud", "is not a number"},
        {"render '" + in + "' '" + out + "' --set Volume=", "is not a number"},
        {"render '" + in + "' '" + out + "' --set Volume=nan", "is not a number"},
        {"render '" + in + "' '" + out + "' --set Volume", "expects NAME=VALUE"},
        {"render '" + in + "' '" + out + "' --block 0", "not a positive integer"},
        {"render '" + in + "' '" + out + "' --block -4", "not a positive integer"},
        {"render '" + in + "' '" + out + "' --block 1.5", "not a positive integer"},
        {"render '" + in + "' '" + out + "' --block many", "not a positive integer"},
        {"render '" + in + "' '" + out + "' --block 99999999999", "not a positive integer"},
        {"render '" + in + "' '" + out + "' --block", "needs an argument"},
        {"render '" + in + "' '" + out + "' --program 20", "unknown program"},
        {"render '" + in + "' '" + out + "' --program Nonesuch", "unknown program"},
        {"render '" + in + "' '" + out + "' --frobnicate", "unknown option"},
        {"render '" + in + "'", "needs an input and an output"},
        {"render '" + in + "' '" + dir + "/no/such/dir/out.wav'", "cannot write output"},
        {"render '" + in + "' '" + dir + "'", "cannot write output"},
        {"params extra", "takes no arguments"},
        {"nonsense", "unknown command"},
    };
    for (const Case& c : cases) {
        const Result r = host(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("flmhost: ", 0), 0u) << r.err;
        EXPECT_EQ(readAll(out), "previous") << c.args;
        EXPECT_EQ(entries(), 3) << c.args << ": a temporary file was left";
    }
}

TEST_F(HostTest, ParameterNamesResolveByNameKeyOrIndexIgnoringCase) {
    const std::string in = makeRiff("in.wav", "--seconds 0.05");
    for (const char* name : {"crossove", "CROSSOVER_FREQUENCY", "1", "Crossove"}) {
        const Result r =
            host("render '" + in + "' '" + dir + "/out.wav' --set " + std::string(name) + "=0.2");
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    }
    const Result bad = host("render '" + in + "' '" + dir + "/out.wav' --set 53=0.2");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("unknown parameter '53'"), std::string::npos) << bad.err;
}

TEST_F(HostTest, ProgramNamesResolveIgnoringCase) {
    const std::vector<std::string> rows = lines(host("programs").out);
    ASSERT_EQ(rows.size(), 20u);
    std::string name = rows[5].substr(6);
    int first = 0;
    while (rows[static_cast<std::size_t>(first)].substr(6) != name) {
        ++first;
    }
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string in = makeRiff("in.wav", "--seconds 0.1");
    const Result byName = host("render '" + in + "' '" + dir + "/a.wav' --program '" + name + "'");
    const Result byNumber =
        host("render '" + in + "' '" + dir + "/b.wav' --program " + std::to_string(first));
    ASSERT_EQ(byName.status, 0) << byName.err;
    ASSERT_EQ(byNumber.status, 0) << byNumber.err;
    // The files' peak chunks carry the time of writing, so compare what they hold.
    Wav a, b;
    ASSERT_TRUE(readWav(dir + "/a.wav", a));
    ASSERT_TRUE(readWav(dir + "/b.wav", b));
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.samples, b.samples);
}

}  // namespace

// The host program under conditions a careless host or a broken file brings:
// bad samples in the file it renders, and its own validation run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tests/host_run.h"
#include "tests/test_support.h"

namespace {

using flmtest::Result;
using flmtest::Wav;

const std::string kHost = std::string(FLM_BINARY_DIR) + "/host/flmhost";
constexpr int kRate = 44100;
constexpr int kBlock = 512;

class HostValidateTest : public flm::test::ScratchFolderTest {
  protected:
    HostValidateTest() : ScratchFolderTest("host_validate_work") {}

    Result host(const std::string& args) { return flmtest::runProgram(kHost, args, dir); }
};

std::vector<float> bassLine(int frames) {
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k);
        v[static_cast<std::size_t>(k)] =
            static_cast<float>(0.3 * std::sin(0.0078 * t) + 0.1 * std::sin(0.031 * t));
    }
    return v;
}

double energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t k = from; k < to; ++k) {
        sum += static_cast<double>(v[k]) * static_cast<double>(v[k]);
    }
    return sum;
}

// A file with NaN and infinite samples renders finite everywhere, and one
// block after they stop it sounds like the clean file's render again.
TEST_F(HostValidateTest, FileWithNaNAndInfinityRendersFiniteAndRecovers) {
    const int frames = 40 * kBlock;
    std::vector<float> samples = bassLine(frames);
    ASSERT_TRUE(flmtest::writeMonoFloatWav(dir + "/clean.wav", samples, kRate));
    const int lastBad = 12 * kBlock + 300;
    for (int at : {10 * kBlock + 5, 10 * kBlock + 6, 11 * kBlock, 12 * kBlock + 1, lastBad}) {
        samples[static_cast<std::size_t>(at)] = at % 2 == 0
                                                    ? std::numeric_limits<float>::quiet_NaN()
                                                    : std::numeric_limits<float>::infinity();
    }
    samples[static_cast<std::size_t>(11 * kBlock + 9)] = -std::numeric_limits<float>::infinity();
    ASSERT_TRUE(flmtest::writeMonoFloatWav(dir + "/bad.wav", samples, kRate));

    for (const char* name : {"clean", "bad"}) {
        const Result r = host(std::string("render '") + dir + "/" + name + ".wav' '" + dir + "/" +
                              name + "_out.wav' --block " + std::to_string(kBlock));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    Wav clean;
    Wav bad;
    ASSERT_TRUE(flmtest::readWav(dir + "/clean_out.wav", clean));
    ASSERT_TRUE(flmtest::readWav(dir + "/bad_out.wav", bad));
    ASSERT_EQ(clean.samples.size(), bad.samples.size());
    for (std::size_t k = 0; k < bad.samples.size(); ++k) {
        ASSERT_TRUE(std::isfinite(bad.samples[k])) << k;
    }
    // Stereo frames; from the block after the last bad sample's block.
    const std::size_t from = static_cast<std::size_t>(2 * (lastBad / kBlock + 2) * kBlock);
    const std::size_t window = 2 * 4 * kBlock;
    for (std::size_t at = from; at + window <= bad.samples.size(); at += window) {
        std::vector<float> diff(window);
        for (std::size_t k = 0; k < window; ++k) {
            diff[k] = bad.samples[at + k] - clean.samples[at + k];
        }
        const double reference = energy(clean.samples, at, at + window);
        ASSERT_GT(reference, 0.0);
        EXPECT_LT(energy(diff, 0, window), 0.01 * reference) << "window at " << at;
    }
}

TEST_F(HostValidateTest, ShortValidationRunPassesAndSaysWhatItChecked) {
    const Result r = host("validate --seed 7 --seconds 3");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"validate: seed 7", "combinations   120", "every output sample finite",
          "parameter changes", "none on the audio thread", "longest block", "validate: passed"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST_F(HostValidateTest, BadOptionsGetOneLineAndAFailingExit) {
    for (const char* args : {"validate --seconds 0", "validate --seconds x", "validate --seed -3",
                             "validate --seed", "validate --fast"}) {
        const Result r = host(args);
        EXPECT_NE(r.status, 0) << args;
        EXPECT_EQ(r.err.rfind("flmhost: ", 0), 0u) << args << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

}  // namespace

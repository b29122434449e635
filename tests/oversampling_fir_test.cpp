#include "engine/oversampling_fir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

using flm::test::kPi;

double responseDb(double hz, double fs) {
    std::complex<double> sum = 0.0;
    for (int j = 0; j < kOversamplingFirLength; ++j) {
        sum += kOversamplingFir[static_cast<std::size_t>(j)] *
               std::polar(1.0, -2.0 * kPi * hz * j / fs);
    }
    return 20.0 * std::log10(std::abs(sum));
}

TEST(OversamplingFirTest, TableIsSymmetricAndSumsToOne) {
    double sum = 0.0;
    for (int j = 0; j < kOversamplingFirLength; ++j) {
        EXPECT_EQ(kOversamplingFir[static_cast<std::size_t>(j)],
                  kOversamplingFir[static_cast<std::size_t>(63 - j)])
            << j;
        sum += kOversamplingFir[static_cast<std::size_t>(j)];
    }
    EXPECT_NEAR(sum, 1.0, 4e-14);
    EXPECT_EQ(kOversamplingFir[0], -7.152272101153e-07);
    EXPECT_EQ(kOversamplingFir[31], 0.1240241811311);
    EXPECT_EQ(kOversamplingFir[47], -0.0009557397016156);
}

TEST(OversamplingFirTest, LowPassResponseAtTheRaisedRate) {
    const double fs = 176400.0;
    EXPECT_NEAR(responseDb(5000.0, fs), -0.18, 0.01);
    EXPECT_NEAR(responseDb(10000.0, fs), -4.0, 0.05);
    EXPECT_NEAR(responseDb(15000.0, fs), -20.5, 0.05);
    EXPECT_NEAR(responseDb(20000.0, fs), -66.0, 0.5);
    for (double hz = 22050.0; hz <= 88200.0; hz += 25.0) {
        ASSERT_LT(responseDb(hz, fs), -109.0) << hz;
    }
}

TEST(OversamplingFirTest, InterpolatorSettlesToPhaseSums) {
    double ring[64] = {};
    int index = 0;
    double out[4];
    for (int n = 0; n < 16; ++n) {
        interpolateSample(ring, index, 1.0, 4, 4.0, out);
    }
    const double expected[4] = {0.99999963, 1.00000037, 1.00000037, 0.99999963};
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(out[k], expected[k], 5e-9) << k;
        }
        interpolateSample(ring, index, 1.0, 4, 4.0, out);
    }
    double ring2[64] = {};
    int index2 = 0;
    for (int n = 0; n < 40; ++n) {
        interpolateSample(ring2, index2, 1.0, 2, 2.0, out);
    }
    EXPECT_NEAR(out[0], 1.0, 1e-13);
    EXPECT_NEAR(out[1], 1.0, 1e-13);
}

TEST(OversamplingFirTest, InterpolatorIsZeroStuffingThenFir) {
    const int factor = 4;
    std::vector<double> x(100);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(0.37 * static_cast<double>(i)) + 0.1 * static_cast<double>(i % 7);
    }
    double ring[64] = {};
    int index = 0;
    std::vector<double> up(x.size() * factor);
    for (size_t n = 0; n < x.size(); ++n) {
        interpolateSample(ring, index, x[n], factor, 4.0, &up[n * factor]);
    }
    for (size_t t = 0; t < up.size(); ++t) {
        double ref = 0.0;
        for (int j = 0; j < kOversamplingFirLength && j <= static_cast<int>(t); ++j) {
            if ((t - static_cast<std::size_t>(j)) % factor == 0) {
                ref += 4.0 * x[(t - static_cast<std::size_t>(j)) / factor] *
                       kOversamplingFir[static_cast<std::size_t>(j)];
            }
        }
        ASSERT_NEAR(up[t], ref, 1e-12) << t;
    }
}

TEST(OversamplingFirTest, DecimatorPassesConstantAndFiltersAtLastOfGroup) {
    double ring[64] = {};
    int index = 0;
    const double ones[4] = {1.0, 1.0, 1.0, 1.0};
    double y = 0.0;
    for (int n = 0; n < 20; ++n) {
        y = decimateSample(ring, index, ones, 4);
    }
    EXPECT_NEAR(y, 1.0, 1e-13);
    // An impulse at the raised rate appears with the tap weights of its age.
    double ring2[64] = {};
    int index2 = 0;
    const double impulse[2] = {1.0, 0.0};
    const double zeros[2] = {0.0, 0.0};
    EXPECT_EQ(decimateSample(ring2, index2, impulse, 2), kOversamplingFir[1]);
    EXPECT_EQ(decimateSample(ring2, index2, zeros, 2), kOversamplingFir[3]);
}

// The block kernels promise the one-sample kernels' bits and ring state for
// every factor, block length and ring position, across passes and blocks.
TEST(OversamplingFirTest, BlockKernelsMatchOneSampleKernelsBitForBit) {
    const std::vector<int> lengths = {1, 3, 15, 16, 17, 63, 64, 65, 129, 700, 0, 2, 31};
    for (int factor : {1, 2, 3, 4}) {
        double ringA[64], ringB[64];
        for (int j = 0; j < 64; ++j) {
            ringA[j] = ringB[j] = std::sin(0.7 * j + factor);
        }
        int indexA = 5 * factor, indexB = 5 * factor;
        double decA[64] = {}, decB[64] = {};
        int dIndexA = 11, dIndexB = 11;
        int t = 0;
        for (int count : lengths) {
            std::vector<double> x(static_cast<size_t>(count));
            for (double& v : x) {
                v = std::sin(0.37 * t) + 0.25 * std::cos(1.9 * t) + 1e-3 * (t % 13);
                ++t;
            }
            std::vector<double> upA(static_cast<size_t>(count * factor) + 1, -1.0);
            std::vector<double> upB(upA);
            for (int i = 0; i < count; ++i) {
                interpolateSample(ringA, indexA, x[static_cast<std::size_t>(i)], factor, 4.0,
                                  &upA[static_cast<std::size_t>(i * factor)]);
            }
            interpolateBlock(ringB, indexB, x.data(), count, factor, 4.0, upB.data());
            ASSERT_EQ(upA, upB) << "factor " << factor << " count " << count;
            ASSERT_EQ(indexA, indexB);
            ASSERT_EQ(0, std::memcmp(ringA, ringB, sizeof ringA));

            std::vector<double> downA(static_cast<size_t>(count) + 1, -1.0);
            std::vector<double> downB(downA);
            for (int i = 0; i < count; ++i) {
                downA[static_cast<std::size_t>(i)] = decimateSample(
                    decA, dIndexA, &upA[static_cast<std::size_t>(i * factor)], factor);
            }
            decimateBlock(decB, dIndexB, upA.data(), count, factor, downB.data());
            ASSERT_EQ(downA, downB) << "factor " << factor << " count " << count;
            ASSERT_EQ(dIndexA, dIndexB);
            ASSERT_EQ(0, std::memcmp(decA, decB, sizeof decA));
        }
    }
}

}  // namespace
}  // namespace flm

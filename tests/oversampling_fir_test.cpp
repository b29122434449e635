#include "engine/oversampling_fir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "engine/tube_stage.h"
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

// A preamp-like stage, settled past its first crossfade, whose current set
// the one-pass kernel and the separate passes both run.
TubeStageSet settledSet(bool feedback, bool invert, double gainDb) {
    TubeStage stage;
    stage.setSampleRate(176400.0);
    stage.setParameter(TubeStage::kHalfWidth, 0.7);
    stage.setParameter(TubeStage::kCentre, 0.37);
    stage.setParameter(TubeStage::kFeedback, feedback ? 1.0 : 0.0);
    stage.setParameter(TubeStage::kFeedbackDb, -11.0);
    stage.setParameter(TubeStage::kInvert, invert ? 1.0 : 0.0);
    stage.setParameter(TubeStage::kGainDb, gainDb);
    std::vector<double> warm = test::noise(8192, 99, 0.05);
    stage.process(warm.data(), static_cast<int>(warm.size()));
    TubeStageSet* set = stage.steadySet(0);
    EXPECT_NE(set, nullptr);
    return set == nullptr ? TubeStageSet() : *set;
}

// The one-pass kernel against interpolateBlock, the stage sample by sample and
// decimateBlock: outputs, both rings and indices, and the stage's state, for
// signals that cross both knees, with and without feedback and inversion, over
// blocks of many lengths (one pass, several, odd, single samples).
TEST(OversamplingFirTest, OnePassThroughAStageMatchesSeparatePassesBitForBit) {
    const struct {
        int factor;
        bool feedback;
        bool invert;
        double gainDb;
        double amplitude;
    } cases[] = {
        {4, true, false, 20.0, 0.4},  {4, true, true, 40.0, 0.1},  {4, false, false, 20.0, 0.4},
        {4, false, true, 26.0, 0.3},  {2, true, false, 20.0, 0.4}, {2, false, true, 20.0, 0.4},
        {4, true, false, 20.0, 0.02},
    };
    const std::vector<int> lengths = {1,   3,   64, 511, 512, 0,   2,  127, 128,
                                      129, 255, 1,  1,   700, 513, 65, 5,   512};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " feedback " << c.feedback
                                        << " invert " << c.invert << " gain " << c.gainDb);
        const TubeStageSet designed = settledSet(c.feedback, c.invert, c.gainDb);
        TubeStageSet setA = designed, setB = designed;
        double iRingA[64], iRingB[64], dRingA[64], dRingB[64];
        for (int j = 0; j < 64; ++j) {
            iRingA[j] = iRingB[j] = c.amplitude * std::sin(0.3 * j);
            dRingA[j] = dRingB[j] = 0.1 * std::cos(0.2 * j);
        }
        int iIndexA = 7, iIndexB = 7, dIndexA = 50, dIndexB = 50;
        const double gain = static_cast<double>(c.factor);
        int lowKnee = 0, highKnee = 0;
        int t = 0;
        for (int count : lengths) {
            std::vector<double> x(static_cast<size_t>(count));
            for (double& v : x) {
                v = c.amplitude * (0.7 * std::sin(0.05 * t) + 0.3 * std::sin(1.3 * t));
                ++t;
            }
            std::vector<double> a = x, b = x;
            std::vector<double> up(static_cast<size_t>(count * c.factor) + 1);
            interpolateBlock(iRingA, iIndexA, a.data(), count, c.factor, gain, up.data());
            for (int i = 0; i < count * c.factor; ++i) {
                double& v = up[static_cast<std::size_t>(i)];
                v = tubeStageStep(setA, v);
                const double y = c.invert ? -v : v;
                lowKnee += y < designed.curve.lo - designed.p ? 1 : 0;
                highKnee += y > designed.curve.hi - designed.p ? 1 : 0;
            }
            decimateBlock(dRingA, dIndexA, up.data(), count, c.factor, a.data());

            TubeStageRunner run(setB);
            if (c.factor == 4) {
                oversampleThrough<4>(iRingB, iIndexB, gain, dRingB, dIndexB, b.data(), count, run);
            } else {
                oversampleThrough<2>(iRingB, iIndexB, gain, dRingB, dIndexB, b.data(), count, run);
            }
            run.store();

            ASSERT_EQ(a, b) << "count " << count;
            ASSERT_EQ(iIndexA, iIndexB);
            ASSERT_EQ(dIndexA, dIndexB);
            ASSERT_EQ(0, std::memcmp(iRingA, iRingB, sizeof iRingA));
            ASSERT_EQ(0, std::memcmp(dRingA, dRingB, sizeof dRingA));
            const double stateA[] = {setA.zPrev, setA.z, setA.yPrev, setA.y};
            const double stateB[] = {setB.zPrev, setB.z, setB.yPrev, setB.y};
            ASSERT_EQ(0, std::memcmp(stateA, stateB, sizeof stateA));
        }
        if (c.amplitude > 0.05) {
            EXPECT_GT(lowKnee, 100);
            EXPECT_GT(highKnee, 100);
        }
    }
}

}  // namespace
}  // namespace flm

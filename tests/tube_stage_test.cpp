#include "engine/tube_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

using flm::test::kPi;

// Runs a stage until its pending crossfade has ended, on silence.
void settle(TubeStage& stage) {
    std::vector<double> zeros(static_cast<size_t>(0.03 * stage.sampleRate()) + 64, 0.0);
    stage.process(zeros.data(), static_cast<int>(zeros.size()));
    ASSERT_FALSE(stage.crossfading());
}

struct StageSettings {
    double g, h, q, p;
    bool feedback;
};

TubeStage makeStage(const StageSettings& s, double fs = 44100.0) {
    TubeStage stage;
    stage.setSampleRate(fs);
    stage.setParameter(TubeStage::kGain, s.g);
    stage.setParameter(TubeStage::kInvert, 0.0);
    stage.setParameter(TubeStage::kHalfWidth, s.h);
    stage.setParameter(TubeStage::kCentre, s.q);
    stage.setParameter(TubeStage::kOperatingPoint, s.p);
    stage.setParameter(TubeStage::kFeedback, s.feedback ? 1.0 : 0.0);
    return stage;
}

TEST(TubeCurveTest, ZeroWidthCurveIsRationalSaturation) {
    const TubeCurve k = designTubeCurve(0.0, 0.0, 0.0);
    for (double u = -20.0; u <= 20.0; u += 0.37) {
        EXPECT_NEAR(tubeCurve(k, u), u / (1.0 + std::fabs(u)), 1e-15) << u;
    }
}

TEST(TubeCurveTest, FullWidthIsHardClipForAnyCentre) {
    for (double q : {-1.0, -0.4, 0.0, 0.8}) {
        const TubeCurve k = designTubeCurve(1.0, q, 0.0);
        EXPECT_EQ(k.lo, -1.0);
        EXPECT_EQ(k.hi, 1.0);
        for (double u : {-7.0, -1.5, -1.0, -0.3, 0.0, 0.6, 1.0, 1.2, 9.0}) {
            EXPECT_DOUBLE_EQ(tubeCurve(k, u), std::fmax(-1.0, std::fmin(1.0, u))) << q << " " << u;
        }
    }
}

TEST(TubeCurveTest, RestingOffsetPutsOperatingPointAtZero) {
    for (double h : {0.0, 0.3, 0.9, 1.0}) {
        for (double q : {-1.0, -0.5, 0.0, 0.37, 1.0}) {
            for (double p : {-0.99, -0.6, 0.0, 0.2, 0.75, 0.99}) {
                const TubeCurve k = designTubeCurve(h, q, p);
                EXPECT_NEAR(tubeCurve(k, 0.0), 0.0, 1e-12) << h << " " << q << " " << p;
                EXPECT_NEAR(tubeBaseCurve(h, q, k.w0), p, 1e-12);
            }
        }
    }
}

TEST(TubeCurveTest, KneesAreContinuousWithSlopeOne) {
    const double eps = 1e-8;
    for (double h : {0.0, 0.2, 0.7}) {
        for (double q : {-0.6, 0.0, 0.37, 0.9}) {
            const double lo = (1.0 - h) * q - h;
            const double hi = (1.0 - h) * q + h;
            for (double knee : {lo, hi}) {
                const double at = tubeBaseCurve(h, q, knee);
                const double below = tubeBaseCurve(h, q, knee - eps);
                const double above = tubeBaseCurve(h, q, knee + eps);
                EXPECT_NEAR(at, knee, 1e-15);
                EXPECT_NEAR((at - below) / eps, 1.0, 1e-5) << h << " " << q;
                EXPECT_NEAR((above - at) / eps, 1.0, 1e-5) << h << " " << q;
            }
        }
    }
}

TEST(TubeCurveTest, StaysStrictlyInsideFullScaleUnlessKneeAtTheRail) {
    for (double h : {0.0, 0.5, 0.95}) {
        for (double v : {-1e6, -50.0, -3.0, 3.0, 50.0, 1e6}) {
            const double y = tubeBaseCurve(h, 0.0, v);
            EXPECT_GT(y, -1.0);
            EXPECT_LT(y, 1.0);
        }
    }
    // A knee at +1 (q = 1) makes the upper knee a constant +1.
    EXPECT_DOUBLE_EQ(tubeBaseCurve(0.4, 1.0, 3.0), 1.0);
    EXPECT_DOUBLE_EQ(tubeBaseCurve(0.4, -1.0, -3.0), -1.0);
}

TEST(TubeStageTest, StaticPathAppliesGainCurveAndInversion) {
    TubeStage stage = makeStage({3.0, 0.4, 0.2, 0.1, false});
    settle(stage);
    const TubeCurve k = designTubeCurve(0.4, 0.2, 0.1);
    std::vector<double> x;
    for (double v = -2.0; v <= 2.0; v += 0.01) {
        x.push_back(v);
    }
    std::vector<double> y = x;
    stage.process(y.data(), static_cast<int>(y.size()));
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_DOUBLE_EQ(y[i], tubeCurve(k, 3.0 * x[i]));
    }
    stage.setParameter(TubeStage::kInvert, 1.0);
    settle(stage);
    y = x;
    stage.process(y.data(), static_cast<int>(y.size()));
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_DOUBLE_EQ(y[i], -tubeCurve(k, 3.0 * x[i]));
    }
}

TEST(TubeStageTest, SilenceFromRestStaysSilentInBothPaths) {
    for (bool feedback : {false, true}) {
        for (double p : {-0.9, 0.0, 0.5}) {
            for (double h : {0.0, 0.6, 1.0}) {
                for (double q : {-1.0, 0.37, 1.0}) {
                    TubeStage stage = makeStage({20.0, h, q, p, feedback});
                    std::vector<double> y(3000, 0.0);
                    stage.process(y.data(), static_cast<int>(y.size()));
                    for (double v : y) {
                        // Zero up to the rounding of the knee piece at u = 0.
                        ASSERT_NEAR(v, 0.0, 1e-15) << feedback << " " << p << " " << h << " " << q;
                    }
                }
            }
        }
    }
}

// Reference solution of the feedback loop z = N + V F(g x - K z), by bisection.
struct LoopReference {
    TubeCurve curve;
    double g, k, w, v;
    double z = 0.0, y = 0.0;

    double step(double x) {
        const double n = v * y + w * z;
        double lo = n - 4.0 * v - 1.0;
        double hi = n + 4.0 * v + 1.0;
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            if (mid - n - v * tubeCurve(curve, g * x - k * mid) > 0.0) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        z = 0.5 * (lo + hi);
        y = tubeCurve(curve, g * x - k * z);
        return y;
    }
};

TEST(TubeStageTest, FeedbackPathSolvesTheLoopExactly) {
    const double fs = 176400.0;
    const struct {
        double g, h, q, p, db, corner;
    } cases[] = {
        {50.0, 0.7, 0.37, 0.0, -11.0, 1000.0},
        {100.0, 0.2, -0.5, 0.4, -6.0, 3000.0},
        {10.0, 0.0, 0.0, -0.7, -20.0, 200.0},
        {5.0, 0.9, 0.6, 0.95, -3.0, 40000.0},
    };
    for (const auto& c : cases) {
        TubeStage stage = makeStage({c.g, c.h, c.q, c.p, true}, fs);
        stage.setParameter(TubeStage::kFeedbackDb, c.db);
        stage.setParameter(TubeStage::kFeedbackCorner, c.corner);
        settle(stage);
        const double t = std::pow(10.0, c.db / 20.0);
        const double kk = kPi * c.corner / fs;
        LoopReference ref{designTubeCurve(c.h, c.q, c.p), c.g, c.g * (1.0 / (t * c.g) - 1.0 / c.g),
                          (1.0 - kk) / (1.0 + kk), kk / (1.0 + kk)};
        // A grid of levels from tiny to far into both knees, each held briefly.
        std::vector<double> x;
        for (int a = -40; a <= 40; ++a) {
            for (int i = 0; i < 25; ++i) {
                x.push_back(0.05 * a * std::sin(2.0 * kPi * 700.0 * i / fs) + 0.001 * a);
            }
        }
        std::vector<double> y = x;
        stage.process(y.data(), static_cast<int>(y.size()));
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(y[i], ref.step(x[i]), 1e-9) << "g " << c.g << " sample " << i;
        }
    }
}

double sineGain(TubeStage& stage, double freq, double amp, double fs) {
    const int n = static_cast<int>(fs);
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        y[static_cast<std::size_t>(i)] = amp * std::sin(2.0 * kPi * freq * i / fs);
    }
    stage.process(y.data(), n);
    double peak = 0.0;
    for (int i = n / 2; i < n; ++i) {
        peak = std::fmax(peak, std::fabs(y[static_cast<std::size_t>(i)]));
    }
    return peak / amp;
}

TEST(TubeStageTest, FeedbackLowersGainToGTBelowTheCorner) {
    const double fs = 44100.0;
    TubeStage stage = makeStage({10.0, 0.9, 0.0, 0.0, true}, fs);
    stage.setParameter(TubeStage::kFeedbackDb, -6.0);
    stage.setParameter(TubeStage::kFeedbackCorner, 500.0);
    settle(stage);
    const double gt = 10.0 * std::pow(10.0, -6.0 / 20.0);
    EXPECT_NEAR(sineGain(stage, 10.0, 1e-3, fs), gt, 0.01 * gt);
    EXPECT_NEAR(sineGain(stage, 21000.0, 1e-3, fs), 10.0, 0.2);
}

TEST(TubeStageTest, NegativeGainInvertsAndPositiveNeverClears) {
    TubeStage stage;
    stage.setParameter(TubeStage::kInvert, 0.0);
    stage.setParameter(TubeStage::kGain, -5.0);
    EXPECT_EQ(stage.gain(), 5.0);
    EXPECT_TRUE(stage.inverted());
    settle(stage);
    stage.setParameter(TubeStage::kGain, 5.0);
    EXPECT_TRUE(stage.inverted());
    EXPECT_FALSE(stage.dirty());
    stage.setParameter(TubeStage::kGainDb, 20.0);  // 10^(20/20)
    EXPECT_DOUBLE_EQ(stage.gain(), 10.0);
    EXPECT_TRUE(stage.inverted());
}

TEST(TubeStageTest, RejectedAndRepeatedValuesChangeNothing) {
    TubeStage stage;
    settle(stage);
    const struct {
        unsigned index;
        double value;
    } ignored[] = {{5, 1.0}, {5, -1.0}, {4, 1.01}, {4, -1.5},         {3, -0.01},       {3, 1.2},
                   {7, 0.0}, {7, 3.0},  {8, 0.0},  {8, 22050.0},      {1, 50.0},        {3, 0.9},
                   {4, 0.0}, {5, 0.0},  {6, 0.7},  {7, -6.0},         {8, 1000.0},      {2, 0.5},
                   {0, 1.0}, {0, 0.2},  {10, 3.0}, {5, std::nan("")}, {3, std::nan("")}};
    for (const auto& c : ignored) {
        stage.setParameter(c.index, c.value);
        EXPECT_FALSE(stage.dirty()) << c.index << " " << c.value;
    }
    EXPECT_EQ(stage.operatingPoint(), 0.0);
    EXPECT_EQ(stage.halfWidth(), 0.9);
    EXPECT_EQ(stage.centre(), 0.0);
    EXPECT_EQ(stage.feedbackLevelDb(), -6.0);
    EXPECT_EQ(stage.feedbackCorner(), 1000.0);
    stage.setParameter(TubeStage::kFeedbackCorner, 22049.0);
    EXPECT_TRUE(stage.dirty());
}

TEST(TubeStageTest, RateChangePullsCornerBelowHalfTheRate) {
    TubeStage stage;
    stage.setParameter(TubeStage::kFeedbackCorner, 20000.0);
    stage.setSampleRate(32000.0);
    EXPECT_DOUBLE_EQ(stage.feedbackCorner(), 0.499 * 32000.0);
    stage.setSampleRate(0.0);
    stage.setSampleRate(-5.0);
    EXPECT_EQ(stage.sampleRate(), 32000.0);
}

TEST(TubeStageTest, CrossfadeHoldsOldSetForOneMsThenReachesNewSet) {
    const double fs = 44100.0;
    TubeStage stage = makeStage({1.0, 1.0, 0.0, 0.0, false}, fs);
    settle(stage);
    stage.setParameter(TubeStage::kGain, 2.0);
    std::vector<double> y(2000, 0.25);
    stage.process(y.data(), static_cast<int>(y.size()));
    const int hold = static_cast<int>(0.001 * fs);  // 44 samples while position >= 1
    for (int i = 0; i <= hold; ++i) {
        ASSERT_DOUBLE_EQ(y[static_cast<std::size_t>(i)], 0.25) << i;
    }
    EXPECT_GT(y[hold + 2], 0.25);
    const int end = static_cast<int>(0.021 * fs) + 1;
    for (int i = end; i < 2000; ++i) {
        ASSERT_DOUBLE_EQ(y[static_cast<std::size_t>(i)], 0.5) << i;
    }
}

TEST(TubeStageTest, ChangesDuringCrossfadeCauseExactlyOneMore) {
    TubeStage stage;
    settle(stage);
    stage.setParameter(TubeStage::kGain, 2.0);
    double block[64] = {};
    stage.process(block, 0);  // a count of 0 still starts the crossfade
    EXPECT_TRUE(stage.crossfading());
    const int first = stage.currentSet();
    stage.setParameter(TubeStage::kGain, 3.0);
    stage.setParameter(TubeStage::kHalfWidth, 0.5);
    int starts = 0;
    int set = first;
    for (int b = 0; b < 60; ++b) {
        stage.process(block, 64);
        if (stage.currentSet() != set) {
            ++starts;
            set = stage.currentSet();
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(stage.dirty());
    EXPECT_FALSE(stage.crossfading());
}

TEST(TubeStageTest, SwitchedOffStagePassesBlocksAndDefersChanges) {
    TubeStage stage;
    settle(stage);
    stage.setParameter(TubeStage::kOn, 0.0);
    std::vector<double> y(1000, 0.0);
    stage.process(y.data(), static_cast<int>(y.size()));
    stage.setParameter(TubeStage::kGain, 7.0);
    std::vector<double> x(256);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.01 * static_cast<double>(i);
    }
    y = x;
    stage.process(y.data(), static_cast<int>(y.size()));
    EXPECT_EQ(y, x);
    EXPECT_TRUE(stage.dirty());
}

}  // namespace
}  // namespace flm

namespace flm {
namespace {

// Two stages sharing a loop must give what they give one after the other,
// also when one of them changes design or switches.
TEST(TubeStagePair, SideBySideGivesTheBitsOfOneStageAfterTheOther) {
    TubeStage pairA, pairB, soloA, soloB;
    for (TubeStage* s : {&pairA, &soloA}) {
        s->setSampleRate(176400.0);
        s->setParameter(TubeStage::kGainDb, 30.0);
    }
    for (TubeStage* s : {&pairB, &soloB}) {
        s->setSampleRate(176400.0);
        s->setParameter(TubeStage::kFeedback, 0.0);
        s->setParameter(TubeStage::kHalfWidth, 0.6);
    }
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> dist(-0.8, 0.8);
    for (int block = 0; block < 40; ++block) {
        if (block == 10) {
            pairA.setParameter(TubeStage::kGainDb, 12.0);
            soloA.setParameter(TubeStage::kGainDb, 12.0);
        }
        if (block == 20) {
            pairB.setParameter(TubeStage::kOn, 0.0);
            soloB.setParameter(TubeStage::kOn, 0.0);
        }
        const int n = block % 7 == 3 ? 5 : 2048;
        std::vector<double> a(static_cast<size_t>(n)), b(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = dist(gen);
            b[i] = dist(gen);
        }
        std::vector<double> a2 = a, b2 = b;
        TubeStage::processPair(pairA, a.data(), pairB, b.data(), n);
        soloA.process(a2.data(), n);
        soloB.process(b2.data(), n);
        ASSERT_EQ(a, a2) << "block " << block;
        ASSERT_EQ(b, b2) << "block " << block;
    }
}

// steadySet hands out the current set only when process() would run it alone;
// running it then gives process()'s bits and state.
TEST(TubeStagePair, SteadySetRunsAsProcessWould) {
    TubeStage viaSet, viaProcess;
    for (TubeStage* s : {&viaSet, &viaProcess}) {
        s->setSampleRate(176400.0);
        s->setParameter(TubeStage::kGainDb, 30.0);
    }
    std::vector<double> a = test::noise(4096, 8, 0.3);
    std::vector<double> b = a;
    // Dirty from the rate change, then fading: process() must run.
    EXPECT_EQ(viaSet.steadySet(4096), nullptr);
    viaSet.process(a.data(), 1);
    viaProcess.process(b.data(), 1);
    EXPECT_EQ(viaSet.steadySet(4095), nullptr);
    viaSet.process(a.data() + 1, 4095);
    viaProcess.process(b.data() + 1, 4095);
    for (int block = 0; block < 3; ++block) {
        std::vector<double> x = test::noise(300, block, 0.3);
        std::vector<double> y = x;
        TubeStageSet* set = viaSet.steadySet(300);
        ASSERT_NE(set, nullptr);
        TubeStageRunner run(*set);
        for (double& v : x) {
            v = run.step(v);
        }
        run.store();
        viaProcess.process(y.data(), 300);
        ASSERT_EQ(x, y) << "block " << block;
    }
    viaSet.setParameter(TubeStage::kCentre, 0.2);
    EXPECT_EQ(viaSet.steadySet(300), nullptr);
    viaSet.setParameter(TubeStage::kCentre, 0.0);
    viaSet.setParameter(TubeStage::kOn, 0.0);
    EXPECT_EQ(viaSet.steadySet(300), nullptr);
}

// settle() stands for many one-sample blocks of alternating sign: from a new
// stage (fading from its first design), mid-fade after a change, while its
// switch ramps, and without feedback, it leaves what those blocks leave.
TEST(TubeStagePair, SettleLeavesWhatOneSampleBlocksLeave) {
    enum Setup { kFresh, kChangedMidFade, kSwitching, kStatic };
    for (Setup setup : {kFresh, kChangedMidFade, kSwitching, kStatic}) {
        SCOPED_TRACE(static_cast<int>(setup));
        TubeStage settled, stepped;
        for (TubeStage* s : {&settled, &stepped}) {
            s->setSampleRate(176400.0);
            std::vector<double> lead = test::noise(700, 4, 0.2);
            if (setup == kChangedMidFade) {
                s->process(lead.data(), 700);
                s->setParameter(TubeStage::kGainDb, 12.0);
                s->process(lead.data(), 3);
            }
            if (setup == kSwitching) {
                s->process(lead.data(), 700);
                s->setParameter(TubeStage::kOn, 0.0);
                s->process(lead.data(), 200);
                s->setParameter(TubeStage::kOn, 1.0);
            }
            if (setup == kStatic) {
                s->setParameter(TubeStage::kFeedback, 0.0);
            }
        }
        settled.settle(1e-3, 5000);
        for (int round = 0; round < 5000; ++round) {
            double v = 1e-3;
            stepped.process(&v, 1);
            v = -1e-3;
            stepped.process(&v, 1);
        }
        EXPECT_EQ(settled.crossfading(), stepped.crossfading());
        EXPECT_EQ(settled.currentSet(), stepped.currentSet());
        std::vector<double> a = test::noise(512, 6, 0.3);
        std::vector<double> b = a;
        settled.process(a.data(), 512);
        stepped.process(b.data(), 512);
        ASSERT_EQ(a, b);
    }
}

// The static path over a block, several samples at a time, gives the bits of
// the one-sample step: both knees, exactly on the knee points, inverted or
// not, and for zeros, infinities and NaN.
TEST(TubeStagePair, StaticBlockMatchesTheOneSampleStepBitForBit) {
    for (bool invert : {false, true}) {
        for (double h : {0.95, 0.3, 0.0, 1.0}) {
            TubeStage stage;
            stage.setParameter(TubeStage::kFeedback, 0.0);
            stage.setParameter(TubeStage::kGain, 2.0);
            stage.setParameter(TubeStage::kInvert, invert ? 1.0 : 0.0);
            stage.setParameter(TubeStage::kHalfWidth, h);
            stage.setParameter(TubeStage::kCentre, 0.2);
            stage.setParameter(TubeStage::kOperatingPoint, 0.1);
            std::vector<double> warm(2000, 0.0);
            stage.process(warm.data(), 2000);
            TubeStageSet* set = stage.steadySet(0);
            ASSERT_NE(set, nullptr);
            std::vector<double> x = test::noise(501, 12, 1.5);
            const double inf = std::numeric_limits<double>::infinity();
            const double specials[] = {set->curve.loShift / 2.0,
                                       set->curve.hiShift / 2.0,
                                       0.0,
                                       -0.0,
                                       inf,
                                       -inf,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       1e300,
                                       -1e300};
            x.insert(x.begin() + 100, std::begin(specials), std::end(specials));
            std::vector<double> viaStep = x, viaBlock = x;
            TubeStageSet copy = *set;
            for (double& v : viaStep) {
                v = tubeStageStep(copy, v);
            }
            tubeStaticBlock(*set, viaBlock.data(), static_cast<int>(viaBlock.size()));
            ASSERT_EQ(0,
                      std::memcmp(viaStep.data(), viaBlock.data(), viaStep.size() * sizeof(double)))
                << "invert " << invert << " h " << h;
        }
    }
}

}  // namespace
}  // namespace flm

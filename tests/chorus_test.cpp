#include "engine/chorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/biquad.h"
#include "tests/test_support.h"

namespace flm {

struct StereoChorusTestAccess {
    enum { kDepth, kIncrement, kWet, kG0, kG1, kG2, kG3, kG4, kCentre };
    static double target(const StereoChorus& c, int q) { return c.target_[q]; }
    static double current(const StereoChorus& c, int q) { return c.current_[q]; }
    static bool gliding(const StereoChorus& c) { return c.gliding_; }
    static bool targetsChanged(const StereoChorus& c) { return c.targetsChanged_; }
    // Makes the next block take the full formula; with every value arrived
    // its glide steps change nothing.
    static void forceGliding(StereoChorus& c) { c.gliding_ = true; }
    static double tapDelay(const StereoChorus& c, double theta) { return c.tapDelay(theta); }
    static std::vector<double> parameters(const StereoChorus& c) {
        return {
            c.on_ ? 1.0 : 0.0, static_cast<double>(c.mode_), c.speed_, c.depth_, c.level_, c.delay_,
            c.cutoff_};
    }
    static double baseMix(const StereoChorus& c) { return c.base_.mix(); }
    static bool baseActive(const StereoChorus& c) { return c.base_.active(); }
    static double lineEnergy(const StereoChorus& c) {
        double e = 0.0;
        for (int i = 0; i < StereoChorus::kLineLength; ++i) {
            e += c.lineLeft_[i] * c.lineLeft_[i] + c.lineRight_[i] * c.lineRight_[i];
        }
        return e;
    }
};

namespace {

using Access = StereoChorusTestAccess;
using flm::test::kPi;
using flm::test::noise;
constexpr double kFs = 44100.0;

// The chorus holds its delay lines inline; keep it off the test's stack.
std::unique_ptr<StereoChorus> makeChorus() {
    auto c = std::make_unique<StereoChorus>();
    c->setParameter(StereoChorus::kCutoff, 200.0);  // as its owner sets it after construction
    return c;
}

void runSilence(StereoChorus& c, int n) {
    std::vector<double> l(static_cast<std::size_t>(n), 0.0), r(static_cast<std::size_t>(n), 0.0);
    c.process(l.data(), r.data(), n);
}

TEST(StereoChorus, DepthAndSweepAtOneHertz) {
    auto c = makeChorus();
    EXPECT_NEAR(Access::target(*c, Access::kDepth), 0.01 * 0.5 * kFs / kPi, 1e-9);
    EXPECT_NEAR(Access::target(*c, Access::kDepth), 70.2, 0.02);
    EXPECT_NEAR(Access::target(*c, Access::kIncrement), 2.0 * kPi / kFs, 1e-18);
    EXPECT_NEAR(Access::target(*c, Access::kCentre), 441.0, 1e-9);
    runSilence(*c, 20000);
    ASSERT_FALSE(Access::gliding(*c));
    EXPECT_NEAR(Access::tapDelay(*c, -kPi / 2), 441.0, 1e-9);
    EXPECT_NEAR(Access::tapDelay(*c, kPi / 2), 581.4, 0.03);
    // The sweep changes by at most 0.02 x depth samples per sample.
    const double inc = Access::target(*c, Access::kIncrement);
    double steepest = 0.0;
    for (int i = 0; i < 44100; i += 7) {
        steepest = std::max(steepest, std::fabs(Access::tapDelay(*c, (i + 1) * inc) -
                                                Access::tapDelay(*c, i * inc)));
    }
    EXPECT_NEAR(steepest, 0.01, 1e-5);
}

TEST(StereoChorus, GlidesUpFromSilenceAfterConstruction) {
    auto c = makeChorus();
    const int quantities[] = {Access::kDepth,     Access::kWet, Access::kCentre,
                              Access::kIncrement, Access::kG0,  Access::kG3};
    for (int q : quantities) EXPECT_EQ(Access::current(*c, q), 0.0) << q;
    // A glide closes all but 0.001 of its distance in 60 ms (2646 samples).
    runSilence(*c, 300);
    for (int q : {Access::kDepth, Access::kWet, Access::kCentre}) {
        const double t = Access::target(*c, q);
        EXPECT_NEAR(Access::current(*c, q), (1.0 - std::pow(0.001, 300.0 / 2646.0)) * t, 0.01 * t)
            << q;
    }
    runSilence(*c, 2646 - 300);
    for (int q : {Access::kDepth, Access::kWet, Access::kCentre}) {
        const double t = Access::target(*c, q);
        EXPECT_NEAR(Access::current(*c, q), t, 0.0011 * t) << q;
    }
    runSilence(*c, 5000);
    for (int q = 0; q < 9; ++q) EXPECT_EQ(Access::current(*c, q), Access::target(*c, q)) << q;
    runSilence(*c, 64);
    EXPECT_FALSE(Access::gliding(*c));
}

TEST(StereoChorus, LevelZeroPassesTheInputExactly) {
    auto c = makeChorus();
    c->setParameter(StereoChorus::kLevel, 0.0);
    std::vector<double> l = noise(20000, 1), r = noise(20000, 2);
    c->process(l.data(), r.data(), 20000);
    const std::vector<double> inL = noise(4096, 3), inR = noise(4096, 4);
    std::vector<double> outL = inL, outR = inR;
    c->process(outL.data(), outR.data(), 4096);
    EXPECT_EQ(outL, inL);
    EXPECT_EQ(outR, inR);
}

// Full level, no sweep, a fractional centre delay: the output is the
// high-passed input, delayed and linearly interpolated.
TEST(StereoChorus, FullLevelIsTheInterpolatedDelayedHighPass) {
    auto c = makeChorus();
    c->setParameter(StereoChorus::kMode, 0.0);
    c->setParameter(StereoChorus::kDepth, 0.0);
    c->setParameter(StereoChorus::kLevel, 1.0);
    c->setParameter(StereoChorus::kDelay, 441.25 / kFs);
    Biquad reference;
    reference.setAllParameters(true, kBiquadHighPass2, 200.0, 0.7071, 0.0);
    std::vector<double> z(20000, 0.0);
    runSilence(*c, 20000);
    reference.process(z.data(), 20000);
    ASSERT_FALSE(Access::gliding(*c));

    const int n = 8192;
    const std::vector<double> in = noise(n, 5);
    std::vector<double> l = in, r = in;
    c->process(l.data(), r.data(), n);
    std::vector<double> h = in;
    reference.process(h.data(), n);
    const double t = Access::target(*c, Access::kCentre);
    const int whole = static_cast<int>(std::floor(t));
    const double f = t - whole;
    ASSERT_NEAR(f, 0.25, 1e-9);
    for (int i = 0; i < n; ++i) {
        const double a = i - whole >= 0 ? h[static_cast<std::size_t>(i - whole)] : 0.0;
        const double b = i - whole - 1 >= 0 ? h[static_cast<std::size_t>(i - whole - 1)] : 0.0;
        ASSERT_NEAR(l[static_cast<std::size_t>(i)], (1.0 - f) * a + f * b, 1e-12) << i;
        ASSERT_EQ(r[static_cast<std::size_t>(i)], l[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(StereoChorus, ModeZeroKeepsEqualChannelsEqual) {
    auto c = makeChorus();
    c->setParameter(StereoChorus::kMode, 0.0);
    for (int block = 0; block < 20; ++block) {
        std::vector<double> l = noise(2205, 10 + block), r = l;
        c->process(l.data(), r.data(), 2205);
        ASSERT_EQ(l, r) << block;
    }
}

TEST(StereoChorus, ModeOneSweepsTheRightLineInOppositePhase) {
    auto c = makeChorus();
    c->setParameter(StereoChorus::kLevel, 1.0);
    runSilence(*c, 20000);
    // Left reads at D(phase), right at D(phase + pi): the two sweeps mirror
    // each other about the centre delay.
    const double inc = Access::target(*c, Access::kIncrement);
    const double centre = Access::target(*c, Access::kCentre) + Access::target(*c, Access::kDepth);
    for (int i = 0; i < 100; ++i) {
        const double phase = i * inc * 400.0;
        EXPECT_NEAR(Access::tapDelay(*c, phase) + Access::tapDelay(*c, phase + kPi), 2.0 * centre,
                    1e-9);
    }
    double differing = 0.0;
    std::vector<double> l = noise(22050, 20), r = l;
    c->process(l.data(), r.data(), 22050);
    for (std::size_t i = 0; i < 22050; ++i) differing = std::max(differing, std::fabs(l[i] - r[i]));
    EXPECT_GT(differing, 0.1);
}

TEST(StereoChorus, ModeChangeGlidesTheGains) {
    auto c = makeChorus();
    runSilence(*c, 20000);
    c->setParameter(StereoChorus::kMode, 2.0);
    runSilence(*c, 300);
    EXPECT_GT(Access::current(*c, Access::kG1), 0.2);
    EXPECT_LT(Access::current(*c, Access::kG1), 0.35);
    EXPECT_GT(Access::current(*c, Access::kG0), 0.65);
    runSilence(*c, 2100);  // arrives after about 2381 samples, 54 ms
    EXPECT_EQ(Access::current(*c, Access::kG1), 0.5);
    EXPECT_EQ(Access::current(*c, Access::kG0), 0.5);
    EXPECT_EQ(Access::current(*c, Access::kG3), 0.5);
}

TEST(StereoChorus, OutOfRangeAndRepeatedValuesAreIgnored) {
    struct Case {
        int index;
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{1, 3.0},   {1, -1.0},  {1, nan},   {1, 1.2},    {2, 0.0},     {2, -1.0},
                          {2, nan},   {2, inf},   {2, 1.0},   {3, -0.1},   {3, 1.1},     {3, nan},
                          {4, -0.01}, {4, 1.5},   {5, 0.031}, {5, -0.001}, {6, 22050.0}, {6, 0.0},
                          {6, nan},   {6, 200.0}, {0, nan},   {0, 0.9},    {7, 0.5},     {-1, 0.5}};
    for (const Case& k : cases) {
        auto c = makeChorus();
        runSilence(*c, 64);
        ASSERT_FALSE(Access::targetsChanged(*c));
        const std::vector<double> before = Access::parameters(*c);
        c->setParameter(k.index, k.value);
        EXPECT_EQ(Access::parameters(*c), before) << k.index << " " << k.value;
        EXPECT_FALSE(Access::targetsChanged(*c)) << k.index << " " << k.value;
    }
}

TEST(StereoChorus, RateChangeKeepsTheCutOffBelowHalfTheRate) {
    auto c = makeChorus();
    c->setSampleRate(0.0);
    c->setSampleRate(-1.0);
    EXPECT_EQ(Access::parameters(*c)[6], 200.0);
    c->setSampleRate(1000.0);
    EXPECT_EQ(Access::parameters(*c)[6], 200.0);
    c->setSampleRate(300.0);
    EXPECT_DOUBLE_EQ(Access::parameters(*c)[6], 0.499 * 300.0);
    c->setSampleRate(48000.0);
    ASSERT_TRUE(Access::targetsChanged(*c));
    runSilence(*c, 64);
    EXPECT_NEAR(Access::target(*c, Access::kCentre), 480.0, 1e-9);
}

// Switched on again inside the off fade, the chorus lets that fade run out
// over the old lines (emptying them under it would cut the wet signal off in
// a step), then starts again from emptied lines: nothing from before returns.
TEST(StereoChorus, SwitchingOnStartsFromClearedLines) {
    auto c = makeChorus();
    auto offOnly = makeChorus();
    for (StereoChorus* x : {c.get(), offOnly.get()}) {
        std::vector<double> l = noise(8192, 30), r = noise(8192, 31);
        x->process(l.data(), r.data(), 8192);
        x->setParameter(StereoChorus::kOn, 0.0);
        runSilence(*x, 100);  // still inside the 20 ms ramp
    }
    c->setParameter(StereoChorus::kOn, 1.0);
    EXPECT_GT(Access::lineEnergy(*c), 0.0) << "lines are zeroed by a block, not the setter";
    int block = 0;
    for (; Access::baseActive(*offOnly); ++block) {
        std::vector<double> al(64, 0.0), ar(64, 0.0), bl(64, 0.0), br(64, 0.0);
        c->process(al.data(), ar.data(), 64);
        offOnly->process(bl.data(), br.data(), 64);
        ASSERT_EQ(al, bl) << "the off fade runs out as it began, block " << block;
        ASSERT_EQ(ar, br);
        ASSERT_LT(block, 20);
    }
    runSilence(*c, 64);
    // Emptied once the fade had ended; what is in them now is the ringing.
    EXPECT_LT(Access::lineEnergy(*c), 1e-12);
    // Silence in: only the high-pass's own dying ringing reaches the taps.
    for (int b = 0; b < 60; ++b) {
        std::vector<double> l(64, 0.0), r(64, 0.0);
        c->process(l.data(), r.data(), 64);
        for (std::size_t i = 0; i < 64; ++i) {
            ASSERT_LT(std::fabs(l[i]), 1e-6) << b;
            ASSERT_LT(std::fabs(r[i]), 1e-6) << b;
        }
    }
    EXPECT_EQ(Access::baseMix(*c), 1.0);
}

TEST(StereoChorus, SwitchingOnWaitsForTheTapsBeforeFadingIn) {
    for (int block : {64, 512, 100}) {
        auto c = makeChorus();
        std::vector<double> l = noise(8192, 50), r = noise(8192, 51);
        c->process(l.data(), r.data(), 8192);
        c->setParameter(StereoChorus::kOn, 0.0);
        runSilence(*c, 2048);
        ASSERT_FALSE(Access::baseActive(*c));
        c->setParameter(StereoChorus::kOn, 1.0);
        const double reach =
            2.0 * Access::target(*c, Access::kDepth) + Access::target(*c, Access::kCentre);
        int dry = 0;
        int done = 0;
        bool stillDry = true;
        while (done < 8192) {
            const std::vector<double> inL = noise(block, done), inR = noise(block, done + 1);
            std::vector<double> outL = inL, outR = inR;
            c->process(outL.data(), outR.data(), block);
            for (std::size_t i = 0; i < static_cast<std::size_t>(block) && stillDry; ++i) {
                stillDry = outL[i] == inL[i] && outR[i] == inR[i];
                dry += stillDry ? 1 : 0;
            }
            done += block;
            if (Access::baseMix(*c) == 1.0) {
                break;
            }
        }
        EXPECT_GE(dry, reach) << block;
        EXPECT_LE(dry, reach + 3 + block) << block;
        EXPECT_LE(done - dry, 882 + 2 * block) << "then the 20 ms fade";
        EXPECT_EQ(Access::baseMix(*c), 1.0);
    }
}

TEST(StereoChorus, SwitchedOffWhileWaitingStaysDry) {
    auto c = makeChorus();
    runSilence(*c, 4096);
    c->setParameter(StereoChorus::kOn, 0.0);
    runSilence(*c, 2048);
    c->setParameter(StereoChorus::kOn, 1.0);
    runSilence(*c, 64);
    c->setParameter(StereoChorus::kOn, 0.0);
    for (int b = 0; b < 40; ++b) {
        const std::vector<double> inL = noise(64, b), inR = noise(64, b + 100);
        std::vector<double> outL = inL, outR = inR;
        c->process(outL.data(), outR.data(), 64);
        ASSERT_EQ(outL, inL);
        ASSERT_EQ(outR, inR);
    }
    EXPECT_FALSE(Access::baseActive(*c));
}

TEST(StereoChorus, SteadyShortcutEqualsTheFullFormula) {
    for (int mode = 0; mode < 3; ++mode) {
        auto fast = makeChorus();
        auto full = makeChorus();
        for (StereoChorus* c : {fast.get(), full.get()}) {
            c->setParameter(StereoChorus::kMode, mode);
            c->setParameter(StereoChorus::kSpeed, 3.3);
            c->setParameter(StereoChorus::kDepth, 0.8);
            c->setParameter(StereoChorus::kLevel, 0.7);
        }
        std::mt19937 sizes(static_cast<std::mt19937::result_type>(mode));
        std::uniform_int_distribution<int> blockSize(1, 700);
        int steadyBlocks = 0;
        for (int done = 0; done < 3 * 44100;) {
            const int n = blockSize(sizes);
            const std::vector<double> inL = noise(n, done), inR = noise(n, done + 7);
            std::vector<double> aL = inL, aR = inR, bL = inL, bR = inR;
            if (!Access::gliding(*fast) && !Access::targetsChanged(*fast))
                ++steadyBlocks;
            fast->process(aL.data(), aR.data(), n);
            Access::forceGliding(*full);
            full->process(bL.data(), bR.data(), n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(aL[static_cast<std::size_t>(i)], bL[static_cast<std::size_t>(i)])
                    << mode << " " << done + i;
                ASSERT_EQ(aR[static_cast<std::size_t>(i)], bR[static_cast<std::size_t>(i)])
                    << mode << " " << done + i;
            }
            done += n;
        }
        EXPECT_GT(steadyBlocks, 100) << mode;
    }
}

struct SteadyCase {
    int mode;
    double speed, depth, delay;
    std::vector<int> counts;  // block lengths, repeated until three seconds have run
    int changeAt;             // block at which level and speed change (-1: never)
};

// The steady loops against the full formula run on every block, across block
// lengths and a change mid-stream; the slowest sweeps reach round the ring.
TEST(StereoChorus, SteadyStretchesEqualTheFullFormula) {
    const std::vector<int> edges = {1, 3, 64, 511, 512, 3, 1, 512, 511, 64, 65, 63};
    const std::vector<int> plain(1, 512);
    const std::vector<SteadyCase> cases = {
        {0, 1.0, 0.5, 0.01, edges, -1},   {1, 1.0, 0.5, 0.01, edges, 20},
        {2, 1.0, 0.5, 0.01, edges, 20},   {1, 0.1, 1.0, 0.03, plain, 40},
        {2, 20.0, 1.0, 0.0, edges, 10},   {0, 0.002, 1.0, 0.03, edges, -1},
        {1, 0.002, 1.0, 0.03, plain, 30}, {2, 0.0005, 1.0, 0.03, edges, 15},
    };
    for (const SteadyCase& sc : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << sc.mode << " speed " << sc.speed);
        auto fast = makeChorus();
        auto full = makeChorus();
        for (StereoChorus* c : {fast.get(), full.get()}) {
            c->setParameter(StereoChorus::kMode, sc.mode);
            c->setParameter(StereoChorus::kSpeed, sc.speed);
            c->setParameter(StereoChorus::kDepth, sc.depth);
            c->setParameter(StereoChorus::kDelay, sc.delay);
        }
        int steadyBlocks = 0;
        int block = 0;
        for (int done = 0; done < 3 * 44100; ++block) {
            if (block == sc.changeAt) {
                for (StereoChorus* c : {fast.get(), full.get()}) {
                    c->setParameter(StereoChorus::kLevel, 0.3);
                    c->setParameter(StereoChorus::kSpeed, 2.0 * sc.speed);
                }
            }
            const int n = sc.counts[static_cast<std::size_t>(block) % sc.counts.size()];
            const std::vector<double> inL = noise(n, done), inR = noise(n, done + 7);
            std::vector<double> aL = inL, aR = inR, bL = inL, bR = inR;
            if (!Access::gliding(*fast) && !Access::targetsChanged(*fast)) {
                ++steadyBlocks;
            }
            fast->process(aL.data(), aR.data(), n);
            Access::forceGliding(*full);
            full->process(bL.data(), bR.data(), n);
            for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
                ASSERT_EQ(aL[i], bL[i]) << done + static_cast<int>(i);
                ASSERT_EQ(aR[i], bR[i]) << done + static_cast<int>(i);
            }
            done += n;
        }
        EXPECT_GT(steadyBlocks, 100);
    }
}

TEST(StereoChorus, ExtremeSpeedStillReturnsFiniteOutput) {
    auto c = makeChorus();
    c->setParameter(StereoChorus::kSpeed, 1e12);
    for (int block = 0; block < 4; ++block) {
        std::vector<double> l = noise(4096, 40), r = noise(4096, 41);
        c->process(l.data(), r.data(), 4096);
        for (std::size_t i = 0; i < 4096; ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
    }
}

}  // namespace
}  // namespace flm

#include "engine/reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/cpu_features.h"
#include "tests/test_support.h"

namespace flm {

struct ReverbTestAccess {
    static const ReverbNetwork& network(const ReverbUnit& u) { return u.network_; }
    static std::vector<int> combLengths(const ReverbNetwork& n) {
        std::vector<int> out;
        for (const ReverbComb& c : n.combs_) out.push_back(c.length_);
        return out;
    }
    static std::vector<int> allpassLengths(const ReverbNetwork& n) {
        std::vector<int> out;
        for (const ReverbAllpass& a : n.allpasses_) out.push_back(a.length_);
        return out;
    }
    static std::vector<double> combDampings(const ReverbNetwork& n) {
        std::vector<double> out;
        for (const ReverbComb& c : n.combs_) {
            out.push_back(c.d_);
            EXPECT_EQ(c.oneMinusD_, 1.0 - c.d_);
        }
        return out;
    }
    static std::vector<double> combFeedbacks(const ReverbNetwork& n) {
        std::vector<double> out;
        for (const ReverbComb& c : n.combs_) out.push_back(c.g_);
        return out;
    }
    // Every sample and state of every line, and the positions, in one list.
    static std::vector<double> networkState(const ReverbUnit& u) {
        std::vector<double> out;
        const auto add = [&out](const DelayLine& d) {
            out.insert(out.end(), d.buffer_.get(), d.buffer_.get() + d.length_);
            out.push_back(d.lowpass_);
            out.push_back(d.lastOutput_);
            out.push_back(static_cast<double>(d.position_));
        };
        for (const ReverbComb& c : u.network_.combs_) add(c);
        for (const ReverbAllpass& a : u.network_.allpasses_) add(a);
        return out;
    }
    static double levelGain(const ReverbUnit& u) { return u.levelGain_; }
    static double levelCoefficient(const ReverbUnit& u) { return u.levelCoefficient_; }
    static bool baseActive(const ReverbUnit& u) { return u.base_.active(); }
    static double networkEnergy(const ReverbUnit& u) {
        double e = 0.0;
        const auto add = [&e](const DelayLine& d) {
            for (int i = 0; i < d.length_; ++i)
                e +=
                    d.buffer_[static_cast<std::size_t>(i)] * d.buffer_[static_cast<std::size_t>(i)];
        };
        for (const ReverbComb& c : u.network_.combs_) add(c);
        for (const ReverbAllpass& a : u.network_.allpasses_) add(a);
        return e;
    }
};

namespace {

using Access = ReverbTestAccess;

const std::vector<int> kTableCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617,
                                      1129, 1213, 1301, 1381, 1447, 1511, 1579, 1637};
const std::vector<int> kTableAllpasses = {556, 441, 341, 225, 577, 463, 367, 251};

// Applies whatever the setters requested, without touching any sample.
void runEmptyBlock(ReverbUnit& u) {
    double l = 0.0;
    double r = 0.0;
    u.process(&l, &r, 0);
}

std::vector<double> impulseThrough(ReverbComb& c, int n) {
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = c.process(i == 0 ? 1.0 : 0.0);
    return out;
}

TEST(ReverbComb, EchoesThroughItsDampedFeedback) {
    ReverbComb c;
    c.init(0.8, 0.25, 7);
    const std::vector<double> out = impulseThrough(c, 15);
    for (int i = 0; i < 15; ++i) {
        if (i != 7 && i != 14) {
            EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0) << i;
        }
    }
    EXPECT_EQ(out[7], 1.0);
    EXPECT_NEAR(out[14], (1.0 - 0.25) * 0.8, 1e-15);
}

TEST(ReverbComb, LengthBelowOneActsAsOneSample) {
    ReverbComb c;
    c.init(0.0, 0.0, 0);
    const std::vector<double> out = impulseThrough(c, 3);
    EXPECT_EQ(out, (std::vector<double>{0.0, 1.0, 0.0}));
}

TEST(ReverbAllpass, PassesInputInvertedThenEchoesAtHalfGain) {
    ReverbAllpass a;
    a.init(0.5, 5);
    std::vector<double> out(16);
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = a.process(i == 0 ? 1.0 : 0.0);
    std::vector<double> expected(16, 0.0);
    expected[0] = -1.0;
    expected[5] = 1.0;
    expected[10] = 0.5;
    expected[15] = 0.25;
    EXPECT_EQ(out, expected);
}

TEST(ReverbUnit, DelayLengthsFollowTheRate) {
    ReverbUnit u;
    const ReverbNetwork& n = Access::network(u);
    EXPECT_EQ(Access::combLengths(n), kTableCombs);
    EXPECT_EQ(Access::allpassLengths(n), kTableAllpasses);

    u.setSampleRate(48000.0);
    EXPECT_EQ(Access::combLengths(n), kTableCombs) << "a rate change waits for the next block";
    runEmptyBlock(u);
    EXPECT_EQ(Access::combLengths(n),
              (std::vector<int>{1213, 1291, 1381, 1471, 1549, 1621, 1693, 1759, 1229, 1321, 1423,
                                1499, 1571, 1637, 1721, 1783}));
    EXPECT_EQ(Access::allpassLengths(n),
              (std::vector<int>{607, 479, 373, 241, 631, 503, 401, 271}));

    u.setSampleRate(44100.0);
    runEmptyBlock(u);
    EXPECT_EQ(Access::combLengths(n),
              (std::vector<int>{1117, 1187, 1277, 1361, 1423, 1489, 1559, 1619, 1129, 1213, 1301,
                                1381, 1447, 1511, 1579, 1637}));
    EXPECT_EQ(Access::allpassLengths(n),
              (std::vector<int>{557, 439, 337, 223, 577, 463, 367, 251}));
}

TEST(ReverbUnit, InvalidRatesChangeNothing) {
    ReverbUnit u;
    const double k = Access::levelCoefficient(u);
    for (double rate : {0.0, -48000.0, static_cast<double>(NAN), 44100.0}) {
        u.setSampleRate(rate);
        runEmptyBlock(u);
        EXPECT_EQ(Access::combLengths(Access::network(u)), kTableCombs) << rate;
        EXPECT_EQ(Access::levelCoefficient(u), k);
    }
    // A bad rate after a good one does not cancel the good one.
    u.setSampleRate(48000.0);
    u.setSampleRate(-1.0);
    runEmptyBlock(u);
    EXPECT_EQ(Access::combLengths(Access::network(u))[0], 1213);
}

TEST(ReverbUnit, DampingAndFeedbackSurviveRateChanges) {
    ReverbUnit u;
    u.setDamping(0.5);
    u.setDecay(0.6);
    for (double rate : {48000.0, 96000.0, 22050.0, 44100.0}) {
        u.setSampleRate(rate);
        runEmptyBlock(u);
        for (double d : Access::combDampings(Access::network(u))) EXPECT_DOUBLE_EQ(d, 0.2) << rate;
        for (double g : Access::combFeedbacks(Access::network(u))) EXPECT_EQ(g, 0.6) << rate;
    }
    ReverbUnit fresh;
    for (double d : Access::combDampings(Access::network(fresh))) EXPECT_DOUBLE_EQ(d, 0.4 * 0.93);
}

TEST(ReverbNetwork, ImpulseReachesEachSideAfterItsFirstComb) {
    ReverbNetwork n;
    n.clear();
    const int count = 1200;
    std::vector<double> left(count, 0.0);
    std::vector<double> right(count, 0.0);
    left[0] = 1.0;
    n.process(left.data(), right.data(), count);
    int firstLeft = -1;
    int firstRight = -1;
    for (int i = 0; i < count; ++i) {
        if (firstLeft < 0 && left[static_cast<std::size_t>(i)] != 0.0)
            firstLeft = i;
        if (firstRight < 0 && right[static_cast<std::size_t>(i)] != 0.0)
            firstRight = i;
    }
    EXPECT_EQ(firstLeft, 1116);
    EXPECT_EQ(left[1116], 0.5) << "four allpasses of gain -1 pass the comb output as +1";
    EXPECT_EQ(firstRight, 1129);
    EXPECT_EQ(right[1129], 0.5);
}

TEST(ReverbNetwork, ZeroWidthSumsBothBanks) {
    ReverbNetwork a;
    ReverbNetwork b;
    b.setWidth(0.0);
    b.setWet(0.5);
    std::vector<double> la(2000, 0.0), ra(2000, 0.0);
    la[0] = 1.0;
    std::vector<double> lb = la, rb = ra;
    const std::vector<double> in = la;
    a.process(la.data(), ra.data(), 2000);
    b.process(lb.data(), rb.data(), 2000);
    for (int i = 0; i < 2000; ++i) {
        const double mono =
            0.5 * (0.5 * la[static_cast<std::size_t>(i)] + 0.5 * ra[static_cast<std::size_t>(i)]) +
            0.5 * in[static_cast<std::size_t>(i)];
        ASSERT_NEAR(lb[static_cast<std::size_t>(i)], mono, 1e-15) << i;
        ASSERT_NEAR(
            rb[static_cast<std::size_t>(i)],
            0.5 * (0.5 * la[static_cast<std::size_t>(i)] + 0.5 * ra[static_cast<std::size_t>(i)]),
            1e-15)
            << i;
    }
}

TEST(ReverbUnit, LevelGlidesUpThenSnapsToTarget) {
    ReverbUnit u;
    EXPECT_NEAR(Access::levelCoefficient(u), 0.0052077, 5e-8);
    double l = 0.0;
    double r = 0.0;
    int moving = 0;
    for (int i = 0; i < 3000 && Access::levelGain(u) != 1.0; ++i) {
        u.process(&l, &r, 1);
        ++moving;
        ASSERT_LE(Access::levelGain(u), 1.0);
    }
    EXPECT_EQ(Access::levelGain(u), 1.0);
    EXPECT_GE(moving, 1318);
    EXPECT_LE(moving, 1330);
}

// The level's gains lie between 0.00056 (-65 dB) and 0.01 (-40 dB): a glide
// between two of them runs its 30 ms and ends within a thousandth of the
// distance, not at a fixed bound that would make most of it one step.
TEST(ReverbUnit, LevelGlidesBetweenSmallGainsEndWithinATenthOfAPercent) {
    struct Case {
        double fromDb, toDb;
    };
    for (const Case& c :
         {Case{-50.75, -64.975}, Case{-65.0, -40.0}, Case{-40.0, -40.2}, Case{0.0, 0.005}}) {
        ReverbUnit u;
        u.setParameter(ReverbUnit::kLevelDb, c.fromDb);
        std::vector<double> l(4096, 0.0), r(4096, 0.0);
        u.process(l.data(), r.data(), 4096);
        const double from = std::pow(10.0, c.fromDb * 0.05);
        const double to = std::pow(10.0, c.toDb * 0.05);
        ASSERT_EQ(Access::levelGain(u), from);
        u.setParameter(ReverbUnit::kLevelDb, c.toDb);
        double last = from;
        int moving = 0;
        double l1 = 0.0, r1 = 0.0;
        while (Access::levelGain(u) != to && moving < 3000) {
            last = Access::levelGain(u);
            u.process(&l1, &r1, 1);
            ++moving;
        }
        EXPECT_GE(moving, 1318) << c.toDb;
        EXPECT_LE(moving, 1330) << c.toDb;
        EXPECT_LE(std::fabs(to - last), 0.001 * std::fabs(to - from)) << "the final step";
    }
}

TEST(ReverbUnit, DecayGlidesToTheNewFeedback) {
    ReverbUnit u;
    std::vector<double> l(4096, 0.1), r(4096, 0.1);
    u.process(l.data(), r.data(), 4096);
    u.setDecay(0.42);
    EXPECT_EQ(u.decay(), 0.42);
    EXPECT_EQ(Access::combFeedbacks(Access::network(u))[0], 0.79) << "the combs move with blocks";
    double l1 = 0.1, r1 = 0.1;
    u.process(&l1, &r1, 1);
    const double first = Access::combFeedbacks(Access::network(u))[0];
    EXPECT_NEAR(first, 0.79 - 0.37 * Access::levelCoefficient(u), 1e-15);
    double previous = first;
    int moving = 1;
    while (Access::combFeedbacks(Access::network(u))[0] != 0.42 && moving < 3000) {
        l1 = r1 = 0.1;
        u.process(&l1, &r1, 1);
        const std::vector<double> g = Access::combFeedbacks(Access::network(u));
        for (double v : g) ASSERT_EQ(v, g[0]);
        ASSERT_LT(g[0], previous);
        previous = g[0];
        ++moving;
    }
    EXPECT_GE(moving, 1318);
    EXPECT_LE(moving, 1330);
}

TEST(ReverbUnit, DecaySetBeforeTheFirstBlockTakesEffectAtOnce) {
    // Nothing circulates in a network that has not run since its clear.
    ReverbUnit u;
    u.setDecay(0.6);
    double l = 0.0, r = 0.0;
    u.process(&l, &r, 1);
    for (double g : Access::combFeedbacks(Access::network(u))) EXPECT_EQ(g, 0.6);
}

TEST(ReverbUnit, LevelChangeWhileOffGlidesOnceProcessingResumes) {
    ReverbUnit u;
    std::vector<double> l(4096, 0.0), r(4096, 0.0);
    u.process(l.data(), r.data(), 4096);
    ASSERT_EQ(Access::levelGain(u), 1.0);
    u.setParameter(ReverbUnit::kOn, 0.0);
    u.process(l.data(), r.data(), 4096);
    ASSERT_FALSE(Access::baseActive(u));
    u.setParameter(ReverbUnit::kLevelDb, -6.0);
    u.process(l.data(), r.data(), 4096);
    EXPECT_EQ(Access::levelGain(u), 1.0) << "frozen while inactive";
    u.setParameter(ReverbUnit::kOn, 1.0);
    u.process(l.data(), r.data(), 64);
    EXPECT_LT(Access::levelGain(u), 1.0);
    u.process(l.data(), r.data(), 4096);
    EXPECT_EQ(Access::levelGain(u), std::pow(10.0, -6.0 * 0.05));
}

TEST(ReverbUnit, InactiveUnitPassesTheInput) {
    ReverbUnit u;
    std::vector<double> l(4096), r(4096);
    for (int i = 0; i < 4096; ++i) {
        l[static_cast<std::size_t>(i)] = std::sin(0.01 * i);
        r[static_cast<std::size_t>(i)] = std::cos(0.013 * i);
    }
    u.process(l.data(), r.data(), 4096);
    u.setParameter(ReverbUnit::kOn, 0.2);
    std::vector<double> l2 = l, r2 = r;
    u.process(l2.data(), r2.data(), 4096);
    std::vector<double> l3 = l, r3 = r;
    u.process(l3.data(), r3.data(), 4096);
    EXPECT_EQ(l3, l);
    EXPECT_EQ(r3, r);
}

// Output minus input of a unit at full level: the wet signal alone.
std::vector<double> wetResponse(ReverbUnit& u, const std::vector<double>& in) {
    std::vector<double> l = in, r(in.size(), 0.0);
    u.process(l.data(), r.data(), static_cast<int>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) l[i] -= in[i];
    return l;
}

TEST(ReverbUnit, SwitchingOnRestartsFromSilence) {
    ReverbUnit u;
    std::vector<double> settle(4096, 0.0);
    wetResponse(u, settle);
    std::vector<double> burst(4096, 0.0);
    for (int i = 0; i < 512; ++i) burst[static_cast<std::size_t>(i)] = std::sin(0.2 * i);
    wetResponse(u, burst);
    u.setParameter(ReverbUnit::kOn, 0.0);
    wetResponse(u, settle);  // fade ends, network frozen with a tail in it
    u.setParameter(ReverbUnit::kOn, 1.0);
    EXPECT_GT(Access::networkEnergy(u), 0.0) << "cleared by the next block, not by the setter";
    const std::vector<double> silence(2048, 0.0);
    for (double v : wetResponse(u, silence)) ASSERT_EQ(v, 0.0);
    // NaN and repeated values leave the switch alone.
    u.setParameter(ReverbUnit::kOn, NAN);
    u.setParameter(ReverbUnit::kOn, 0.7);
    for (double v : wetResponse(u, silence)) ASSERT_EQ(v, 0.0);
}

// After a switch-on the network hears its input through a 20 ms ramp, so each
// comb and allpass starts its echoes from a ramp: exactly what a fresh network
// gives for the ramped input.
TEST(ReverbUnit, SwitchingOnFadesTheNetworkInputIn) {
    ReverbUnit u;
    wetResponse(u, std::vector<double>(4096, 0.3));
    u.setParameter(ReverbUnit::kOn, 0.0);
    wetResponse(u, std::vector<double>(4096, 0.3));
    ASSERT_FALSE(Access::baseActive(u));
    u.setParameter(ReverbUnit::kOn, 1.0);
    const int n = 4000;
    const std::vector<double> in(n, 0.3);
    const std::vector<double> wet = wetResponse(u, in);

    ReverbNetwork reference;
    reference.setDecay(0.79);
    reference.setDamping(0.93);
    std::vector<double> rl(n), rr(n, 0.0);
    double ramp = 0.0;
    for (int i = 0; i < n; ++i) {
        ramp = std::min(ramp + 1.0 / 882.0, 1.0);
        rl[static_cast<std::size_t>(i)] = in[static_cast<std::size_t>(i)] * ramp;
    }
    reference.process(rl.data(), rr.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(wet[static_cast<std::size_t>(i)], rl[static_cast<std::size_t>(i)], 1e-12) << i;
    EXPECT_EQ(wet[1115], 0.0);
    EXPECT_GT(std::fabs(wet[1116]), 0.0);
    EXPECT_LT(std::fabs(wet[1116]), 0.3 * 0.5 / 441.0) << "the first echo enters faded";
}

// Switched on again inside the off fade, the unit lets that fade run out with
// its tail (clearing under it would cut the tail off in a step), then clears
// and starts again with its input faded in.
TEST(ReverbUnit, SwitchingOnInsideTheOffFadeLetsTheTailFadeOut) {
    ReverbUnit u;
    ReverbUnit offOnly;
    std::vector<double> burst(4096, 0.0);
    for (int i = 0; i < 4096; ++i) burst[static_cast<std::size_t>(i)] = std::sin(0.05 * i);
    for (ReverbUnit* x : {&u, &offOnly}) {
        wetResponse(*x, burst);
        x->setParameter(ReverbUnit::kOn, 0.0);
        wetResponse(*x, std::vector<double>(100, 0.0));
    }
    u.setParameter(ReverbUnit::kOn, 1.0);
    const std::vector<double> silence(64, 0.0);
    int block = 0;
    for (; Access::baseActive(offOnly); ++block) {
        ASSERT_EQ(wetResponse(u, silence), wetResponse(offOnly, silence)) << block;
        ASSERT_LT(block, 20);
    }
    EXPECT_GT(Access::networkEnergy(u), 0.0);
    for (double v : wetResponse(u, silence)) ASSERT_EQ(v, 0.0);
    EXPECT_EQ(Access::networkEnergy(u), 0.0) << "cleared once the fade had ended";
    EXPECT_TRUE(Access::baseActive(u));
}

TEST(ReverbUnit, TailDecaysAndNeverTurnsDenormal) {
    ReverbUnit u;
    u.setDecay(0.9);
    u.setDamping(0.0);
    std::vector<double> burst(4410, 0.0);
    for (int i = 0; i < 4410; ++i) burst[static_cast<std::size_t>(i)] = (i % 50 < 25) ? 0.9 : -0.9;
    wetResponse(u, burst);
    // Peak of each following half second of silence falls steadily.
    const std::vector<double> half(22050, 0.0);
    double previous = 1e300;
    for (int s = 0; s < 8; ++s) {
        double peak = 0.0;
        for (double v : wetResponse(u, half)) peak = std::max(peak, std::fabs(v));
        if (s == 0) {
            EXPECT_GT(peak, 0.05);
        }
        EXPECT_LT(peak, previous * 0.8) << s;
        previous = peak;
    }
    // Long silence: the guards stop every decay on the grid near 1e-10 (or at
    // zero), long before anything could sink towards the denormal range.
    const std::vector<double> silence(44100, 0.0);
    std::vector<double> last;
    for (int s = 0; s < 30; ++s) last = wetResponse(u, silence);
    for (double v : last) {
        ASSERT_TRUE(v == 0.0 || std::fabs(v) > 1e-30) << v;
        ASSERT_LT(std::fabs(v), 1e-20);
    }
}

struct KernelCase {
    double rate;
    std::vector<int> counts;
    int changeAt;  // block at which level, decay and damping change (-1: never)
    int offAt;     // block at which the unit is switched off, and on again two later (-1: never)
};

// Both channels of every block of a case, and the network's state at the end.
std::vector<double> renderKernelCase(const KernelCase& c, std::vector<double>& state) {
    ReverbUnit u;
    u.setSampleRate(c.rate);
    u.setParameter(ReverbUnit::kLevelDb, -6.0);
    u.setDecay(0.85);
    u.setDamping(0.3);
    std::vector<double> out;
    unsigned seed = 11;
    for (std::size_t block = 0; block < c.counts.size(); ++block) {
        const int b = static_cast<int>(block);
        if (b == c.changeAt) {
            u.setParameter(ReverbUnit::kLevelDb, -2.0);
            u.setDecay(0.6);
            u.setDamping(0.9);
        }
        if (b == c.offAt) {
            u.setParameter(ReverbUnit::kOn, 0.0);
        }
        if (b == c.offAt + 2) {
            u.setParameter(ReverbUnit::kOn, 1.0);
        }
        const int n = c.counts[block];
        std::vector<double> l = test::noise(n, seed++);
        std::vector<double> r = test::noise(n, seed++);
        u.process(l.data(), r.data(), n);
        out.insert(out.end(), l.begin(), l.end());
        out.insert(out.end(), r.begin(), r.end());
    }
    state = Access::networkState(u);
    return out;
}

void expectSameBits(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(double)), 0)
            << what << " " << i << ": " << a[i] << " against " << b[i];
    }
}

TEST(ReverbNetwork, Avx2KernelsGiveTheBitsOfTheBaselineKernels) {
    if (!avx2Enabled()) {
        GTEST_SKIP() << "no AVX2 here (or the baseline is forced): only the baseline kernels run";
    }
    const std::vector<int> edges = {1, 3, 64, 511, 512, 3, 1, 512, 511, 64, 512, 512, 7, 512};
    const std::vector<int> steady(60, 512);
    const std::vector<int> odd = {5, 250, 251, 2, 256, 257, 4, 1000, 9, 333, 512, 1};
    const std::vector<KernelCase> cases = {
        {44100.0, edges, -1, -1}, {44100.0, steady, 30, -1}, {44100.0, edges, 5, 8},
        {48000.0, odd, 4, -1},    {96000.0, edges, 6, -1},   {22050.0, steady, -1, 20},
        {44100.0, odd, -1, 3},
    };
    for (const KernelCase& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<double> referenceState;
        std::vector<double> reference;
        {
            ScopedBaselineKernels kernels(true);
            reference = renderKernelCase(c, referenceState);
        }
        std::vector<double> wideState;
        const std::vector<double> wide = renderKernelCase(c, wideState);
        expectSameBits(wide, reference, "output sample");
        expectSameBits(wideState, referenceState, "network state");
    }
}

}  // namespace
}  // namespace flm

#include "engine/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/coefficient_crossfade.h"
#include "engine/cpu_features.h"
#include "engine/denormal.h"
#include "tests/test_support.h"

namespace flm {
namespace {

using cd = std::complex<double>;
using test::kPi;
using test::noise;
constexpr double kFs = 44100.0;

// The analogue prototype of each type at s = j Omega, with Omega the test
// frequency warped by the bilinear transform relative to the design corner.
cd analogueResponse(int type, double f0, double q, double gainDb, double f, double fs) {
    const cd s(0.0, std::tan(kPi * f / fs) / std::tan(kPi * f0 / fs));
    const double g = std::pow(10.0, gainDb / 20.0);
    const double A = std::pow(10.0, gainDb / 40.0);
    const cd den2 = s * s + s / q + 1.0;
    switch (type) {
        case 0:
            return g;
        case 1:
            return g / (1.0 + s);
        case 2:
            return g * s / (1.0 + s);
        case 3:
            return (g + s) / (1.0 + s);
        case 4:
            return (1.0 + g * s) / (1.0 + s);
        case 5:
            return g * (1.0 - s) / (1.0 + s);
        case 6:
            return g / den2;
        case 7:
            return g * s * s / den2;
        case 8:
            return g * (s / q) / den2;
        case 9:
            return g * (s * s + 1.0) / den2;
        case 10:
            return (s * s + s * A / q + 1.0) / (s * s + s / (A * q) + 1.0);
        case 11:
            return A * (s * s + s * std::sqrt(A) / q + A) /
                   (A * s * s + s * std::sqrt(A) / q + 1.0);
        case 12:
            return A * (A * s * s + s * std::sqrt(A) / q + 1.0) /
                   (s * s + s * std::sqrt(A) / q + A);
        case 13:
            return g * (s * s - s / q + 1.0) / den2;
        default:
            return 0.0;
    }
}

// Runs enough silence for a change to finish its crossfade.
void settle(Biquad& b) {
    std::vector<double> z(2000, 0.0);
    b.process(z.data(), static_cast<int>(z.size()));
    ASSERT_FALSE(b.crossfading());
}

Biquad designed(int type, double f, double q, double gainDb) {
    Biquad b;
    b.setAllParameters(true, type, f, q, gainDb);
    settle(b);
    return b;
}

struct GoldenRow {
    int type;
    double f0, q, gainDb, f;
    double expectedDb;
};

// Set FLM_PRINT_GOLDEN=1 to print the measured table after a deliberate design change.
const GoldenRow kGolden[] = {
    {0, 1000, 0.7071, 6, 100, 6.0000},      {0, 1000, 0.7071, 0, 5000, 0.0000},
    {1, 1000, 0.7071, 0, 1000, -3.0103},    {1, 1000, 0.7071, 0, 100, -0.0431},
    {1, 1000, 0.7071, 0, 10000, -21.6876},  {2, 1000, 0.7071, 0, 1000, -3.0103},
    {2, 1000, 0.7071, 0, 100, -20.0576},    {2, 1000, 0.7071, 6, 15000, 5.9933},
    {3, 1000, 0.7071, 12, 10, 11.9996},     {3, 1000, 0.7071, 12, 20000, 0.0071},
    {4, 1000, 0.7071, -12, 10, -0.0004},    {4, 1000, 0.7071, -12, 20000, -11.9929},
    {5, 1000, 0.7071, 0, 300, -0.0000},     {5, 1000, 0.7071, 6, 7000, 6.0000},
    {6, 1000, 0.7071, 0, 1000, -3.0104},    {6, 1000, 0.7071, 0, 100, -0.0004},
    {6, 1000, 0.7071, 0, 4000, -24.5476},   {6, 200, 4, 0, 200, 12.0412},
    {7, 1000, 0.7071, 0, 1000, -3.0104},    {7, 1000, 0.7071, 0, 250, -24.1268},
    {8, 1000, 2, 0, 1000, 0.0000},          {8, 1000, 2, 0, 2000, -10.0664},
    {9, 1000, 2, 0, 500, -0.4557},          {9, 1000, 2, 0, 990, -27.8930},
    {10, 1000, 1, 6, 1000, 6.0000},         {10, 30, 0.5, 15, 30, 15.0000},
    {10, 15000, 0.5, -15, 15000, -15.0000}, {10, 1000, 1, 6, 100, 0.0652},
    {11, 200, 0.7071, 10, 10, 9.9999},      {11, 200, 0.7071, 10, 200, 5.0000},
    {11, 200, 0.7071, 10, 10000, 0.0000},   {12, 3000, 0.7071, -10, 21000, -10.0000},
    {12, 3000, 0.7071, -10, 3000, -5.0000}, {12, 3000, 0.7071, -10, 50, -0.0000},
    {13, 1000, 0.7071, 0, 1000, 0.0000},    {13, 1000, 0.7071, 0, 10000, 0.0000},
};

TEST(BiquadDesign, StoredCoefficientsMatchAnalogueTargetsAndGoldenTable) {
    const bool print = std::getenv("FLM_PRINT_GOLDEN") != nullptr;
    for (const GoldenRow& r : kGolden) {
        Biquad b = designed(r.type, r.f0, r.q, r.gainDb);
        const double measured = test::dB(test::response(b, r.f));
        const double target = test::dB(analogueResponse(r.type, r.f0, r.q, r.gainDb, r.f, kFs));
        if (print) {
            std::printf("    {%d, %g, %g, %g, %g, %.4f},\n", r.type, r.f0, r.q, r.gainDb, r.f,
                        measured);
        }
        SCOPED_TRACE(testing::Message() << "type " << r.type << " f0 " << r.f0 << " at " << r.f);
        EXPECT_NEAR(measured, target, 1e-7);
        EXPECT_NEAR(measured, r.expectedDb, 6e-5);
    }
}

TEST(BiquadDesign, EveryTypeMatchesItsPrototypeAcrossTheBand) {
    const double freqs[] = {20, 95, 440, 1000, 3100, 9000, 18000};
    for (int type = 0; type < kBiquadTypeCount; ++type) {
        const BiquadCoefficients c = designBiquad(type, 1300, 1.3, 4.5, kFs);
        for (double f : freqs) {
            const cd h = test::response(c, f, kFs);
            const cd a = analogueResponse(type, 1300, 1.3, 4.5, f, kFs);
            EXPECT_NEAR(std::abs(h - a), 0.0, 1e-9) << "type " << type << " at " << f;
        }
    }
}

TEST(BiquadDesign, PeakingAndShelvesAtZeroDbHaveEqualNumeratorAndDenominator) {
    for (int type : {10, 11, 12}) {
        const BiquadRawCoefficients r = designBiquadRaw(type, 2345, 0.9, 0.0, kFs);
        EXPECT_DOUBLE_EQ(r.b0, r.a0) << type;
        EXPECT_DOUBLE_EQ(r.b1, r.a1) << type;
        EXPECT_DOUBLE_EQ(r.b2, r.a2) << type;
    }
}

TEST(BiquadDesign, FirstOrderTypesHaveNoSecondTerms) {
    for (int type = 1; type <= 5; ++type) {
        const BiquadCoefficients c = designBiquad(type, 500, 0.7, 3.0, kFs);
        EXPECT_EQ(c.b2, 0.0) << type;
        EXPECT_EQ(c.na2, 0.0) << type;
    }
}

TEST(BiquadProcess, GainTypeAtSixDbMultipliesEverySample) {
    Biquad b = designed(kBiquadGain, 1000, 0.7071, 6.0);
    std::vector<double> buf = {1.0, -0.5, 0.25, 0.125};
    b.process(buf.data(), 4);
    EXPECT_NEAR(buf[0], 1.9952623, 1e-7);
    EXPECT_NEAR(buf[1], -0.5 * 1.9952623, 1e-7);
    EXPECT_NEAR(buf[3], 0.125 * 1.9952623, 1e-7);
}

TEST(BiquadProcess, GainTypeAtZeroDbPassesSamplesAndFlushesTinyOnes) {
    Biquad b = designed(kBiquadGain, 1000, 0.7071, 0.0);
    std::vector<double> buf = {0.3, -0.7, 1e-27, -6e-27, 1e-20};
    const std::vector<double> in = buf;
    b.process(buf.data(), 5);
    EXPECT_NEAR(buf[0], in[0], 1e-16);
    EXPECT_NEAR(buf[1], in[1], 1e-16);
    EXPECT_EQ(buf[2], 0.0);
    EXPECT_EQ(buf[3], 0.0);
    EXPECT_NEAR(buf[4], 1e-20, 1e-25);
}

TEST(BiquadProcess, ZerosInGiveExactZeros) {
    for (int type = 0; type < kBiquadTypeCount; ++type) {
        Biquad fresh;  // the first block runs a crossfade from the constructor's design
        fresh.setAllParameters(true, type, 2000, 0.8, 7.0);
        std::vector<double> buf(1500, 0.0);
        fresh.process(buf.data(), 1500);
        for (double v : buf) ASSERT_EQ(v, 0.0) << "type " << type;
    }
}

struct RuleCase {
    unsigned index;
    double value;
    bool accepted;
};

TEST(BiquadParameters, RangeAndRoundingRules) {
    const RuleCase cases[] = {
        {2, kFs / 2, false},    {2, 0.0, false},  {2, -5.0, false},
        {2, kFs / 2 - 1, true}, {1, 12.6, true},  {1, 13.5, false},
        {1, -0.4, true},        {1, -0.6, false}, {1, NAN, false},
        {1, 1e300, false},      {3, 0.0, false},  {3, -1.0, false},
        {3, 0.01, true},        {4, -60.0, true}, {4, 0.0, false /* repeat */},
    };
    for (const RuleCase& c : cases) {
        Biquad b = designed(kBiquadLowPass2, 1000, 0.7071, 0.0);
        const int type = b.type();
        const double f = b.frequency(), q = b.q(), g = b.gainDb();
        b.setParameter(c.index, c.value);
        SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value);
        EXPECT_EQ(b.dirty(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(b.type(), type);
            EXPECT_EQ(b.frequency(), f);
            EXPECT_EQ(b.q(), q);
            EXPECT_EQ(b.gainDb(), g);
        }
    }
    Biquad b;
    b.setParameter(Biquad::kType, 12.6);
    EXPECT_EQ(b.type(), kBiquadAllPass2);
    b.setParameter(Biquad::kType, -0.4);
    EXPECT_EQ(b.type(), kBiquadGain);
    b.setParameter(Biquad::kFrequency, kFs / 2 - 1);
    EXPECT_EQ(b.frequency(), kFs / 2 - 1);
}

TEST(BiquadParameters, RepeatedValuesStartNoCrossfade) {
    Biquad b = designed(kBiquadPeaking2, 800, 1.0, 3.0);
    b.setAllParameters(true, kBiquadPeaking2, 800, 1.0, 3.0);
    b.setParameter(Biquad::kOn, 0.7);            // switch position unchanged, and never dirty
    b.setParameter(Biquad::kGainDb + 3, 123.0);  // not a parameter
    EXPECT_FALSE(b.dirty());
    std::vector<double> buf(10, 0.5);
    b.process(buf.data(), 10);
    EXPECT_FALSE(b.crossfading());
}

// Reference direct-form I run of one coefficient set from zero state.
std::vector<double> runSet(const BiquadCoefficients& c, const std::vector<double>& in) {
    std::vector<double> out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const double y =
            denormalGuard(c.na1 * y1 + c.na2 * y2 + c.b0 * in[i] + c.b1 * x1 + c.b2 * x2);
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = in[i];
        out[i] = y;
    }
    return out;
}

TEST(BiquadCrossfade, SampleIndicesOfAFrequencyChangeAt44100) {
    Biquad changed = designed(kBiquadLowPass2, 1000, 0.7071, 0.0);
    Biquad unchanged = designed(kBiquadLowPass2, 1000, 0.7071, 0.0);
    const std::vector<double> warm = noise(300, 1);
    std::vector<double> w1 = warm, w2 = warm;
    changed.process(w1.data(), 300);
    unchanged.process(w2.data(), 300);

    changed.setParameter(Biquad::kFrequency, 4000.0);
    const std::vector<double> in = noise(2000, 2);
    std::vector<double> out = in, old = in;
    changed.process(out.data(), 2000);
    unchanged.process(old.data(), 2000);
    const std::vector<double> fresh = runSet(designBiquad(6, 4000, 0.7071, 0.0, kFs), in);

    for (int i = 0; i <= 44; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], old[static_cast<std::size_t>(i)]) << i;
    const double m45 = 31.0 / 30.0 - 45.0 / 1323.0;
    EXPECT_NE(out[45], old[45]);
    EXPECT_NEAR(out[45], fresh[45] * (1.0 - m45) + old[45] * m45, 1e-12);
    EXPECT_GT(std::abs(out[1367] - fresh[1367]), 0.0);
    for (int i = 1368; i < 2000; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], fresh[static_cast<std::size_t>(i)], 1e-15)
            << i;
    EXPECT_FALSE(changed.crossfading());
}

TEST(BiquadCrossfade, TwoChangesTenMsApartGiveTwoCrossfades) {
    Biquad b = designed(kBiquadLowPass2, 1000, 0.7071, 0.0);
    std::vector<double> buf(441, 0.0);  // 10 ms blocks
    b.setParameter(Biquad::kFrequency, 2000.0);
    b.process(buf.data(), 441);
    EXPECT_TRUE(b.crossfading());
    b.setParameter(Biquad::kFrequency, 3000.0);  // arrives during the first crossfade
    std::vector<bool> fading;
    for (int block = 1; block < 8; ++block) {
        b.process(buf.data(), 441);
        fading.push_back(b.crossfading());
        if (block == 2) {
            // still on the first change's design
            EXPECT_EQ(b.coefficients().b0, designBiquad(6, 2000, 0.7071, 0.0, kFs).b0);
        }
    }
    // First fade ends in block 3 (sample 1367); the second starts at block 4.
    const std::vector<bool> expected = {true, true, false, true, true, true, false};
    EXPECT_EQ(fading, expected);
    EXPECT_FALSE(b.dirty());
    EXPECT_EQ(b.coefficients().b0, designBiquad(6, 3000, 0.7071, 0.0, kFs).b0);
}

TEST(BiquadCrossfade, SteadyBlocksRunTheCurrentSetOnly) {
    Biquad b = designed(kBiquadHighPass2, 300, 0.7071, 0.0);
    const BiquadSet before = b.sets().previous();
    std::vector<double> buf = noise(512, 9);
    b.process(buf.data(), 512);
    const BiquadSet after = b.sets().previous();
    EXPECT_EQ(after.x1, before.x1);
    EXPECT_EQ(after.y1, before.y1);
    EXPECT_EQ(b.sets().current().x1, noise(512, 9)[511]);
}

TEST(BiquadSampleRate, LowerRatePullsFrequencyBelowHalf) {
    Biquad high, low;
    high.setAllParameters(true, kBiquadLowPass2, 15000, 0.7071, 0.0);
    low.setAllParameters(true, kBiquadLowPass2, 10000, 0.7071, 0.0);
    high.setSampleRate(22050.0);
    low.setSampleRate(22050.0);
    EXPECT_NEAR(high.frequency(), 11002.95, 1e-9);
    EXPECT_EQ(low.frequency(), 10000.0);
    EXPECT_TRUE(high.dirty());
    EXPECT_DOUBLE_EQ(high.sets().step(), 1.0 / (0.03 * 22050.0));
    const double rate = high.sampleRate();
    high.setSampleRate(0.0);
    high.setSampleRate(-44100.0);
    EXPECT_EQ(high.sampleRate(), rate);
}

TEST(BiquadOnOff, OffPassesBlockAndChangeWhileOffIsDesignedAfterSwitchingOn) {
    Biquad b = designed(kBiquadLowPass2, 500, 0.7071, 0.0);
    b.setParameter(Biquad::kOn, 0.2);
    std::vector<double> ramp(900, 0.0);
    b.process(ramp.data(), 900);  // 20 ms fade to dry
    EXPECT_FALSE(b.base().active());
    b.setParameter(Biquad::kFrequency, 5000.0);
    std::vector<double> in = noise(64, 3), buf = in;
    b.process(buf.data(), 64);
    EXPECT_EQ(buf, in);
    EXPECT_TRUE(b.dirty());
    b.setParameter(Biquad::kOn, 1.0);
    b.process(buf.data(), 64);
    EXPECT_TRUE(b.crossfading());
    EXPECT_EQ(b.coefficients().b0, designBiquad(6, 5000, 0.7071, 0.0, kFs).b0);
}

struct Scale {
    double gain, state;
};

// The mechanism with another module's timing: held 1 ms, faded over 20 ms.
TEST(CoefficientCrossfade, TimingFollowsStartPositionAndStep) {
    CoefficientCrossfade<Scale> x(1.05, 0.02);
    x.setSampleRate(44100.0);
    double next = 1.0;
    auto design = [&next](Scale& s) { s.gain = next; };
    x.designBoth(design);
    EXPECT_EQ(x.currentIndex(), 1);
    // Still dirty from construction: the first block fades between two equal sets.
    EXPECT_TRUE(x.begin(design));
    std::vector<double> ones(2000, 1.0);
    auto steady = [](Scale& s, double* blk, int n) {
        for (int i = 0; i < n; ++i) blk[i] *= s.gain;
    };
    auto tick = [](Scale& s, double v) { return v * s.gain; };
    x.process(ones.data(), 2000, steady, tick);
    for (double v : ones) ASSERT_EQ(v, 1.0);
    EXPECT_FALSE(x.crossfading());

    next = 3.0;
    x.markDirty();
    EXPECT_TRUE(x.begin(design));
    EXPECT_FALSE(x.begin(design));
    std::vector<double> out(1200, 1.0);
    x.process(out.data(), 1200, steady, tick);
    for (int i = 0; i <= 44; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 1.0) << i;
    EXPECT_GT(out[45], 1.0);
    EXPECT_LT(out[926], 3.0);
    for (int i = 927; i < 1200; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 3.0) << i;
}

}  // namespace
}  // namespace flm

namespace flm {
namespace {

// Filters of every kind for the chain tests: filter k of a chain.
void setUpChainFilter(Biquad& f, int k) {
    static const int kTypes[] = {
        kBiquadPeaking2,   kBiquadLowPass2,  kBiquadHighShelf2, kBiquadGain,
        kBiquadHighPass1,  kBiquadLowShelf2, kBiquadBandPass2,  kBiquadAllPass1,
        kBiquadNotch2,     kBiquadHighPass2, kBiquadLowShelf1,  kBiquadAllPass2,
        kBiquadHighShelf1, kBiquadLowPass1,  kBiquadPeaking2,   kBiquadGain};
    f.setAllParameters(true, kTypes[k % 16], 80.0 * (k + 1), 0.5 + 0.1 * k, 3.0 - k);
}

struct ChainCase {
    int filters;
    int buffers;  // filters are dealt round the buffers, each buffer one chain
    std::vector<int> counts;
    int changeAt;          // block at which filter 0 changes design (-1: never)
    int offAt;             // block at which the last filter is switched off (-1: never)
    bool grouped = false;  // each buffer's chain listed whole, one buffer after another
};

// Runs the same filters once through processBiquadLanes and once one
// process() call after another, and asks for the same bits block by block.
// Returns every block the lanes produced, in order.
std::vector<double> expectLanesMatchSequential(const ChainCase& c) {
    std::vector<Biquad> viaLanes(static_cast<size_t>(c.filters));
    std::vector<Biquad> oneByOne(static_cast<size_t>(c.filters));
    for (int k = 0; k < c.filters; ++k) {
        setUpChainFilter(viaLanes[static_cast<std::size_t>(k)], k);
        setUpChainFilter(oneByOne[static_cast<std::size_t>(k)], k);
    }
    const int perBuffer = c.filters / c.buffers;
    std::vector<double> produced;
    unsigned seed = 7;
    for (size_t block = 0; block < c.counts.size(); ++block) {
        const int n = c.counts[block];
        if (static_cast<int>(block) == c.changeAt) {
            viaLanes[0].setParameter(Biquad::kFrequency, 1234.0);
            oneByOne[0].setParameter(Biquad::kFrequency, 1234.0);
        }
        if (static_cast<int>(block) == c.offAt) {
            viaLanes.back().setParameter(Biquad::kOn, 0.0);
            oneByOne.back().setParameter(Biquad::kOn, 0.0);
        }
        std::vector<std::vector<double>> a, b;
        for (int j = 0; j < c.buffers; ++j) {
            a.push_back(test::noise(n, seed++));
            b.push_back(a.back());
        }
        std::vector<BiquadLane> lanes;
        for (int k = 0; k < c.filters; ++k) {
            // Filters dealt round the buffers, or each buffer's chain whole in turn.
            const int j = c.grouped ? k / perBuffer : k % c.buffers;
            const int lag = c.grouped ? k % perBuffer : k / c.buffers;
            lanes.push_back({&viaLanes[static_cast<std::size_t>(k)],
                             a[static_cast<std::size_t>(j)].data(), lag});
            oneByOne[static_cast<std::size_t>(k)].process(b[static_cast<std::size_t>(j)].data(), n);
        }
        processBiquadLanes(lanes.data(), c.filters, n);
        for (int j = 0; j < c.buffers; ++j) {
            const std::vector<double>& out = a[static_cast<std::size_t>(j)];
            EXPECT_EQ(out, b[static_cast<std::size_t>(j)])
                << c.filters << " filters on " << c.buffers << " buffers, block " << block << " of "
                << n;
            produced.insert(produced.end(), out.begin(), out.end());
        }
    }
    return produced;
}

std::vector<ChainCase> chainCases() {
    const std::vector<int> steady(40, 512);
    const std::vector<int> mixed = {512, 1, 2, 3, 17, 64, 700, 13, 512, 5, 1024, 0, 31, 512};
    const std::vector<int> edges = {1, 3, 64, 511, 512, 3, 1, 512, 511, 64, 512, 512};
    std::vector<ChainCase> cases;
    for (int filters = 1; filters <= 16; ++filters) {
        cases.push_back({filters, 1, steady, -1, -1});
        cases.push_back({filters, 1, mixed, -1, -1});
        cases.push_back({filters, 1, edges, 4, 7});  // a change mid-stream, then a stage goes off
    }
    for (int perChain = 1; perChain <= 8; ++perChain) {
        cases.push_back({2 * perChain, 2, edges, -1, -1, true});
        cases.push_back({2 * perChain, 2, mixed, 5, -1, true});
        cases.push_back({2 * perChain, 2, edges, 2, 6, true});  // the second chain loses a stage
    }
    cases.push_back({4, 2, steady, -1, -1});
    cases.push_back({6, 2, mixed, -1, -1});
    cases.push_back({6, 3, mixed, 4, 8, true});
    cases.push_back({13, 1, steady, 20, -1});  // a design change fades in mid-run
    cases.push_back({13, 1, steady, -1, 20});  // the last filter fades out and stays off
    cases.push_back({5, 1, mixed, 3, 6});
    cases.push_back({17, 1, steady, -1, -1});  // more lanes than one pass takes
    return cases;
}

TEST(BiquadLanes, SideBySideRunGivesTheBitsOfOneFilterAfterAnother) {
    for (const bool baseline : {true, false}) {
        ScopedBaselineKernels kernels(baseline);
        SCOPED_TRACE(baseline ? "baseline kernels" : "widest kernels");
        for (const ChainCase& c : chainCases()) {
            expectLanesMatchSequential(c);
        }
    }
}

TEST(BiquadLanes, Avx2KernelsGiveTheBitsOfTheBaselineKernels) {
    if (!avx2Enabled()) {
        GTEST_SKIP() << "no AVX2 here (or the baseline is forced): only the baseline kernels run";
    }
    for (const ChainCase& c : chainCases()) {
        std::vector<double> reference;
        {
            ScopedBaselineKernels kernels(true);
            reference = expectLanesMatchSequential(c);
        }
        const std::vector<double> wide = expectLanesMatchSequential(c);
        ASSERT_EQ(wide.size(), reference.size());
        for (std::size_t i = 0; i < wide.size(); ++i) {
            ASSERT_EQ(std::memcmp(&wide[i], &reference[i], sizeof(double)), 0)
                << c.filters << " filters on " << c.buffers << " buffers, sample " << i;
        }
    }
}

TEST(CpuFeatures, ForcingTheBaselineHoldsForAScopeOnly) {
    const bool free = avx2Enabled();
    EXPECT_TRUE(!free || cpuHasAvx2());
    {
        ScopedBaselineKernels kernels(true);
        EXPECT_FALSE(avx2Enabled());
        {
            ScopedBaselineKernels inner(false);
            EXPECT_EQ(avx2Enabled(), free);
        }
        EXPECT_FALSE(avx2Enabled());
    }
    EXPECT_EQ(avx2Enabled(), free);
}

}  // namespace
}  // namespace flm

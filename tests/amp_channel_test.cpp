#include "engine/amp_channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/value_maps.h"
#include "tests/allocation_hook.h"
#include "tests/test_support.h"

namespace flm {
namespace {

using flm::test::kPi;

TEST(AmpChannelTest, OversamplingFactorAndPreampRate) {
    const struct {
        double fs;
        int factor;
        double preamp;
    } cases[] = {
        {32000.0, 4, 176400.0},  {44100.0, 4, 176400.0},  {46049.0, 4, 176400.0},
        {46050.0, 4, 192000.0},  {48000.0, 4, 192000.0},  {68100.0, 2, 176400.0},
        {88200.0, 2, 176400.0},  {92100.0, 2, 192000.0},  {96000.0, 2, 192000.0},
        {136200.0, 1, 176400.0}, {176400.0, 1, 176400.0}, {184200.0, 1, 192000.0},
        {192000.0, 1, 192000.0},
    };
    for (const auto& c : cases) {
        const OversamplingChoice choice = chooseOversampling(c.fs);
        EXPECT_EQ(choice.factor, c.factor) << c.fs;
        EXPECT_EQ(choice.preampRate, c.preamp) << c.fs;
    }
}

TEST(AmpChannelTest, LedStepsAndThresholds) {
    // 0 dB is not above 0 dB: the level meter shows 2/3, the output meter 1.
    EXPECT_DOUBLE_EQ(ledReading(1.0, 0.0, -9.0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(ledReading(1.0, -1.0, -6.0), 1.0);
    EXPECT_DOUBLE_EQ(ledReading(1.01, 0.0, -9.0), 1.0);
    EXPECT_DOUBLE_EQ(ledReading(0.1, 0.0, -9.0), 1.0 / 3.0);   // -10 dB
    EXPECT_DOUBLE_EQ(ledReading(0.2, -1.0, -6.0), 1.0 / 3.0);  // -7 dB
    EXPECT_DOUBLE_EQ(ledReading(0.01, 0.0, -9.0), 0.0);        // exactly -20 dB
    EXPECT_DOUBLE_EQ(ledReading(0.01, -1.0, -6.0), 0.0);
    EXPECT_DOUBLE_EQ(ledReading(0.0, -1.0, -6.0), 0.0);
    EXPECT_DOUBLE_EQ(ledReading(std::nan(""), -1.0, -6.0), 0.0);
}

TEST(AmpChannelTest, LevelMeterReadsFullScaleAsTwoThirds) {
    AmpChannel channel;
    channel.setParameter(AmpChannel::kCompressorOn,
                         0.0);  // compressor off: the meter sees the input
    std::vector<double> zeros(2000, 0.0);
    channel.process(zeros.data(), static_cast<int>(zeros.size()));
    double one = 1.0;
    channel.process(&one, 1);
    EXPECT_DOUBLE_EQ(channel.getLevelMeter(), 2.0 / 3.0);
    double more = 1.001;
    channel.process(&more, 1);
    EXPECT_DOUBLE_EQ(channel.getLevelMeter(), 1.0);
}

std::vector<double> testSignal(int n, double fs) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = 0.5 * std::sin(2.0 * kPi * 110.0 * i / fs) +
                                         0.2 * std::sin(2.0 * kPi * 1700.0 * i / fs);
    }
    return x;
}

std::vector<double> run(AmpChannel& channel, std::vector<double> x, int block = 256) {
    for (size_t i = 0; i < x.size(); i += static_cast<std::size_t>(block)) {
        const int n =
            static_cast<int>(std::min<size_t>(static_cast<std::size_t>(block), x.size() - i));
        channel.process(x.data() + i, n);
    }
    return x;
}

TEST(AmpChannelTest, PolarityAndBoostFollowTheirSwitches) {
    const std::vector<double> x = testSignal(8820, 44100.0);
    AmpChannel plain, inverted, almost;
    inverted.setParameter(AmpChannel::kInvert, 0.5);
    almost.setParameter(AmpChannel::kInvert, 0.49);
    const std::vector<double> a = run(plain, x);
    const std::vector<double> b = run(inverted, x);
    const std::vector<double> c = run(almost, x);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(b[i], -a[i]) << i;
        ASSERT_EQ(c[i], a[i]) << i;
    }
    AmpChannel boostHalf, boostFull, boostOff;
    boostHalf.setParameter(AmpChannel::kBoost, 0.5);
    boostFull.setParameter(AmpChannel::kBoost, 1.0);
    boostOff.setParameter(AmpChannel::kBoost, 0.49);
    EXPECT_EQ(run(boostHalf, x), run(boostFull, x));
    EXPECT_NE(run(boostHalf, x), run(boostOff, x));
}

TEST(AmpChannelTest, SwitchedOffFadesToSilenceAndClearsMeters) {
    AmpChannel channel;
    run(channel, testSignal(4410, 44100.0));
    EXPECT_GT(channel.getOutputMeter(), 0.0);
    channel.setParameter(AmpChannel::kOn, 0.0);
    run(channel, testSignal(1024, 44100.0));  // more than 20 ms
    for (int b = 0; b < 4; ++b) {
        const std::vector<double> y = run(channel, testSignal(300, 44100.0), 300);
        for (double v : y) {
            ASSERT_EQ(v, 0.0);
        }
        EXPECT_EQ(channel.getLevelMeter(), 0.0);
        EXPECT_EQ(channel.getOutputMeter(), 0.0);
    }
    channel.setParameter(AmpChannel::kOn, 1.0);
    const std::vector<double> back = run(channel, testSignal(2205, 44100.0));
    EXPECT_NE(back.back(), 0.0);
}

TEST(AmpChannelTest, OutputStaysFiniteAndWithinTheStageBounds) {
    AmpChannel channel;
    const double settings[][2] = {{5, 1.0}, {6, 1.0}, {11, 1.0}, {12, 1.0}, {7, 1.0}, {10, 0.0}};
    for (const auto& s : settings) {
        channel.setParameter(static_cast<unsigned>(s[0]), s[1]);
    }
    std::vector<double> x(22050);
    unsigned seed = 12345;
    for (double& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = 2.0 * (seed / 4294967296.0) - 1.0;
    }
    const std::vector<double> y = run(channel, x, 512);
    double peak = 0.0;
    for (double v : y) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::fmax(peak, std::fabs(v));
    }
    // Full clip makes the power amp a hard clip: the output reaches exactly
    // full scale and never passes it, and the output meter lights fully.
    EXPECT_EQ(peak, 1.0);
    EXPECT_EQ(channel.getOutputMeter(), 1.0);
}

TEST(AmpChannelTest, WarmedUpChannelIsQuietOnSilence) {
    AmpChannel channel;
    std::vector<double> y = run(channel, std::vector<double>(4410, 0.0));
    for (double v : y) {
        ASSERT_LT(std::fabs(v), 1e-6);
    }
    double dummy = 0.0;
    channel.process(&dummy, -1);  // a negative count processes nothing
    EXPECT_EQ(dummy, 0.0);
}

TEST(AmpChannelTest, GrowsOnlyForALongerBlockThanAnyBefore) {
    std::vector<std::size_t> sizes;
    AmpChannel channel;
    std::vector<double> block(512, 0.01);
    channel.process(block.data(), 256);
    channel.process(block.data(), 256);
    allocation_hook::arraySizes = &sizes;
    for (int i = 0; i < 8; ++i) {
        channel.process(block.data(), 256);
    }
    allocation_hook::arraySizes = nullptr;
    EXPECT_TRUE(sizes.empty()) << "steady block length allocated " << sizes.size() << " times";
    // The first 512-sample block grows the channel's buffer and the dry
    // copies, once; from then on 256 and 512 both fit.
    long first = 0;
    long later = 0;
    for (int i = 0; i < 6; ++i) {
        const long before = allocation_hook::count.load();
        channel.process(block.data(), i % 2 ? 256 : 512);
        (i == 0 ? first : later) += allocation_hook::count.load() - before;
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(later, 0);
    // At 96000 Hz the factor is 2: a 256-sample block needs 512 doubles,
    // which the grown buffers hold.
    channel.setSampleRate(96000.0);
    const long before = allocation_hook::count.load();
    channel.process(block.data(), 256);
    channel.process(block.data(), 512);
    EXPECT_EQ(allocation_hook::count.load(), before);
}

// Strongest component that is not a harmonic of 3 kHz, relative to the
// fundamental, at full gain and drive. The input repeats every 147 samples
// (3000/44100 = 10/147), so after settling the output's spectrum lies on
// multiples of 300 Hz and one second holds a whole number of periods.
double aliasingRatioDb(bool boost, double drive = 1.0) {
    const double fs = 44100.0;
    AmpChannel channel;
    channel.setParameter(AmpChannel::kGain, 1.0);
    channel.setParameter(AmpChannel::kDrive, drive);
    channel.setParameter(AmpChannel::kBoost, boost ? 1.0 : 0.0);
    const int n = 44100;
    std::vector<double> x(static_cast<size_t>(3 * n));
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(2.0 * kPi * 3000.0 * static_cast<double>(i) / fs);
    }
    const std::vector<double> y = run(channel, x, 441);
    std::vector<double> c(n), s(n);
    for (int i = 0; i < n; ++i) {
        c[static_cast<std::size_t>(i)] = std::cos(2.0 * kPi * i / n);
        s[static_cast<std::size_t>(i)] = std::sin(2.0 * kPi * i / n);
    }
    double fundamental = 0.0, worst = 0.0;
    int worstHz = 0;
    for (int hz = 300; hz < 22050; hz += 300) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i) {
            const int k = static_cast<int>((static_cast<long long>(hz) * i) % n);
            re += y[static_cast<std::size_t>(2 * n + i)] * c[static_cast<std::size_t>(k)];
            im -= y[static_cast<std::size_t>(2 * n + i)] * s[static_cast<std::size_t>(k)];
        }
        const double mag = std::hypot(re, im);
        if (hz == 3000) {
            fundamental = mag;
        } else if (hz % 3000 != 0 && mag > worst) {
            worst = mag;
            worstHz = hz;
        }
    }
    const double ratio = 20.0 * std::log10(worst / fundamental);
    std::printf("aliasing (boost %s, drive %.2f): strongest non-harmonic at %d Hz, %.1f dB\n",
                boost ? "on" : "off", drive, worstHz, ratio);
    return ratio;
}

TEST(AmpChannelTest, AliasingOfDriven3kHzSine) {
    // Full drive: the power amp clips at the host rate, so its 9th harmonic
    // (27 kHz) folds to 17.1 kHz at about -20 dB.
    EXPECT_LT(aliasingRatioDb(true), -18.0);
    EXPECT_LT(aliasingRatioDb(false), -18.0);
    // Power amp below clipping: what is left is the preamp's 57th harmonic
    // folded at the raised rate to 5.4 kHz.
    EXPECT_LT(aliasingRatioDb(true, 0.0), -33.0);
}

}  // namespace
}  // namespace flm

namespace flm {
namespace {

constexpr unsigned kNoChange = 100;

struct ChannelChange {
    int block;
    int channel;  // 0: A, 1: B
    unsigned index;
    double value;
};

// Channels A and B run side by side must give what they give one after the
// other: steady, while their stages fade between designs, and with one off.
TEST(AmpChannelPair, SideBySideGivesTheBitsOfOneChannelAfterTheOther) {
    AmpChannel pairA, pairB, soloA, soloB;
    const std::vector<ChannelChange> setup = {
        {0, 0, 2, 1.0},  {0, 0, 3, 0.8},  {0, 0, 5, 0.9},  {0, 0, 11, 0.7},
        {0, 1, 6, 1.0},  {0, 1, 7, 0.2},  {0, 1, 12, 0.1}, {0, 1, 1, 1.0},
        {6, 0, 5, 0.3},  {9, 1, 2, 1.0},  {12, 1, 9, 0.9}, {15, 1, 0, 0.0},
        {24, 1, 0, 1.0}, {27, 0, 3, 0.2}, {27, 1, 3, 0.9}, {30, 0, 8, 0.1}};
    const std::vector<int> counts = {512, 512, 64,  1,   7,   512, 512, 300, 512, 64,  64,
                                     512, 512, 512, 512, 200, 512, 512, 512, 512, 512, 512,
                                     512, 33,  512, 512, 512, 512, 512, 512, 512, 64,  512};
    unsigned seed = 3;
    for (size_t block = 0; block < counts.size(); ++block) {
        for (const ChannelChange& c : setup) {
            if (c.block == static_cast<int>(block)) {
                (c.channel == 0 ? pairA : pairB).setParameter(c.index, c.value);
                (c.channel == 0 ? soloA : soloB).setParameter(c.index, c.value);
            }
        }
        const int n = counts[block];
        std::vector<double> a = test::noise(n, seed++, 0.5);
        std::vector<double> b = test::noise(n, seed++, 0.5);
        std::vector<double> a2 = a, b2 = b;
        AmpChannel::processPair(pairA, a.data(), pairB, b.data(), n);
        soloA.process(a2.data(), n);
        soloB.process(b2.data(), n);
        ASSERT_EQ(a, a2) << "block " << block;
        ASSERT_EQ(b, b2) << "block " << block;
    }
    EXPECT_EQ(pairA.getLevelMeter(), soloA.getLevelMeter());
    EXPECT_EQ(pairB.getOutputMeter(), soloB.getOutputMeter());
}

// The preamp runs in one pass with the oversampling filters when it is
// steady and in separate passes while it fades between designs; how a stream
// is cut into blocks must change no output bit either way, at each factor.
TEST(AmpChannelTest, BlockLengthsChangeNoOutputBitSteadyOrFading) {
    // Each segment of 4096 samples starts with a change that refades the
    // preamp (for 2016 samples at most); its blocks are cut one way or the other.
    const std::vector<int> whole(8, 512);
    const std::vector<int> cut = {1, 3, 64, 511, 512, 957, 2048};
    const struct {
        unsigned index;
        double value;
    } changes[] = {{kNoChange, 0.0},
                   {AmpChannel::kBoost, 1.0},
                   {AmpChannel::kGain, 0.9},
                   {AmpChannel::kBoost, 0.0},
                   {AmpChannel::kGain, 0.35}};
    for (double fs : {44100.0, 96000.0}) {
        SCOPED_TRACE(fs);
        AmpChannel a, b;
        for (AmpChannel* c : {&a, &b}) {
            c->setSampleRate(fs);
            c->setParameter(AmpChannel::kGain, 0.7);
            c->setParameter(AmpChannel::kDrive, 0.8);
        }
        unsigned seed = 11;
        for (const auto& change : changes) {
            if (change.index != kNoChange) {
                a.setParameter(change.index, change.value);
                b.setParameter(change.index, change.value);
            }
            std::vector<double> x = test::noise(4096, seed++, 0.8);
            for (size_t i = 0; i < x.size(); ++i) {
                x[i] += 0.5 * std::sin(2.0 * kPi * 82.0 * static_cast<double>(i) / fs);
            }
            std::vector<double> y = x;
            int at = 0;
            for (int n : whole) {
                a.process(x.data() + at, n);
                at += n;
            }
            at = 0;
            for (int n : cut) {
                b.process(y.data() + at, n);
                at += n;
            }
            ASSERT_EQ(x, y) << "after change of " << change.index;
            EXPECT_EQ(a.preamp().crossfading(), b.preamp().crossfading());
        }
        EXPECT_EQ(a.getLevelMeter(), b.getLevelMeter());
        EXPECT_EQ(a.getOutputMeter(), b.getOutputMeter());
    }
}

}  // namespace
}  // namespace flm

#include "engine/splitter_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

using test::dB;
using test::noise;
using test::response;

constexpr double kFs = 44100.0;

void settle(BandSplitter& s) {
    std::vector<double> in(2000, 0.0), a(2000), b(2000);
    s.process(in.data(), a.data(), b.data(), 2000);
}

TEST(BandSplitter, LinkwitzRileySumIsFlatAndBandsMeetAtMinusSixDb) {
    for (double fc : {80.0, 632.46, 1000.0, 5000.0}) {
        BandSplitter s;
        s.setParameter(BandSplitter::kCrossover, fc);
        settle(s);
        const auto low = [&](double f) {
            return response(s.lowPass1(), f) * response(s.lowPass2(), f);
        };
        const auto high = [&](double f) {
            return response(s.highPass1(), f) * response(s.highPass2(), f);
        };
        EXPECT_NEAR(dB(low(fc)), -6.0206, 1e-3) << fc;
        EXPECT_NEAR(dB(high(fc)), -6.0206, 1e-3) << fc;
        for (double f : {20.0, 50.0, 300.0, fc, 2.0 * fc, 7000.0, 15000.0, 21000.0}) {
            EXPECT_NEAR(std::abs(low(f) + high(f)), 1.0, 1e-9) << fc << " at " << f;
        }
    }
}

TEST(BandSplitter, SineAtCrossoverComesOutAtHalfAmplitudeOnBothSides) {
    BandSplitter s;
    s.setParameter(BandSplitter::kMode, 1.0);
    s.setParameter(BandSplitter::kCrossover, 632.46);
    const int n = 22050;
    const std::vector<double> in = test::sine(n, 632.46, kFs);
    std::vector<double> a(n), b(n);
    s.process(in.data(), a.data(), b.data(), n);
    EXPECT_NEAR(test::peak(a, n / 2), 0.5, 1e-3);
    EXPECT_NEAR(test::peak(b, n / 2), 0.5, 1e-3);
}

TEST(BandSplitter, NormalModeCopiesInputToBothOutputs) {
    BandSplitter s;
    s.setParameter(BandSplitter::kMode, 0.2);
    EXPECT_FALSE(s.biamp());
    settle(s);  // the 20 ms fades
    const std::vector<double> in = noise(1024, 7);
    std::vector<double> a(1024), b(1024);
    s.process(in.data(), a.data(), b.data(), 1024);
    EXPECT_EQ(a, in);
    EXPECT_EQ(b, in);
    EXPECT_EQ(s.crossover(), 1000.0);  // kept for a return to Biamp
}

// With the input already in channel A's buffer, the splitter gives the bits
// of the copying form, through mode and crossover changes between blocks of
// every length, also while channel B's band is not used.
TEST(BandSplitter, InPlaceFormMatchesTheCopyingForm) {
    struct Step {
        int n;
        int index;  // -1: no change
        double x;
    };
    const Step steps[] = {{512, -1, 0},
                          {1, BandSplitter::kMode, 0.0},
                          {3, -1, 0},
                          {511, -1, 0},
                          {512, -1, 0},
                          {64, BandSplitter::kMode, 1.0},
                          {512, BandSplitter::kCrossover, 300.0},
                          {511, -1, 0},
                          {3, BandSplitter::kMode, 0.0},
                          {512, -1, 0},
                          {1, -1, 0},
                          {512, -1, 0},
                          {64, -1, 0},
                          {3, BandSplitter::kMode, 1.0},
                          {512, -1, 0}};
    BandSplitter copying;
    BandSplitter inPlace;
    BandSplitter unusedB;
    bool skipped = false;
    int t = 0;
    for (const Step& st : steps) {
        if (st.index >= 0) {
            copying.setParameter(st.index, st.x);
            inPlace.setParameter(st.index, st.x);
            unusedB.setParameter(st.index, st.x);
        }
        std::vector<double> in = noise(st.n, 100 + t);
        t += st.n;
        std::vector<double> a(in.size()), b(in.size());
        copying.process(in.data(), a.data(), b.data(), st.n);
        std::vector<double> a2 = in, b2(in.size());
        inPlace.processInPlace(a2.data(), b2.data(), st.n);
        ASSERT_EQ(0, std::memcmp(a.data(), a2.data(), a.size() * sizeof(double))) << t;
        ASSERT_EQ(0, std::memcmp(b.data(), b2.data(), b.size() * sizeof(double))) << t;
        // Channel B unused: its band is still made while its filters run,
        // so that their state is the same; once they have faded out, its
        // buffer is left alone.
        const bool running = unusedB.highPass1().base().active();
        std::vector<double> a3 = in, b3(in.size(), 7.0);
        unusedB.processInPlace(a3.data(), b3.data(), st.n, false);
        ASSERT_EQ(0, std::memcmp(a.data(), a3.data(), a.size() * sizeof(double))) << t;
        if (running) {
            ASSERT_EQ(0, std::memcmp(b.data(), b3.data(), b.size() * sizeof(double))) << t;
        } else {
            ASSERT_EQ(b3, std::vector<double>(in.size(), 7.0)) << t;
            skipped = true;
        }
    }
    EXPECT_TRUE(skipped);
}

TEST(BandSplitter, RepeatedModeChangesNothing) {
    BandSplitter s;
    s.setParameter(BandSplitter::kMode, 0.7);
    settle(s);
    s.setParameter(BandSplitter::kMode, 0.7);
    EXPECT_FALSE(s.lowPass1().base().ramping());
    EXPECT_FALSE(s.highPass2().base().ramping());
    EXPECT_TRUE(s.biamp());
    s.setParameter(BandSplitter::kMode, 0.1);
    EXPECT_TRUE(s.lowPass2().base().ramping());
    EXPECT_FALSE(s.highPass1().base().enabled());
}

TEST(BandSplitter, CrossoverRules) {
    BandSplitter s;
    s.setParameter(BandSplitter::kCrossover, 22050.0);
    EXPECT_EQ(s.crossover(), 1000.0);
    s.setParameter(BandSplitter::kCrossover, 0.0);
    EXPECT_EQ(s.crossover(), 1000.0);
    s.setParameter(BandSplitter::kCrossover, 22049.0);
    EXPECT_EQ(s.crossover(), 22049.0);
    EXPECT_EQ(s.highPass2().frequency(), 22049.0);
    s.setParameter(BandSplitter::kCrossover + 1, 300.0);  // not a parameter
    EXPECT_EQ(s.crossover(), 22049.0);
}

TEST(BandSplitter, RateChangeMovesCrossoverBelowHalf) {
    BandSplitter s;
    s.setParameter(BandSplitter::kCrossover, 5000.0);
    s.setSampleRate(8000.0);
    EXPECT_EQ(s.sampleRate(), 8000.0);
    EXPECT_NEAR(s.crossover(), 3992.0, 1e-9);
    for (const Biquad* b : {&s.lowPass1(), &s.lowPass2(), &s.highPass1(), &s.highPass2()}) {
        EXPECT_NEAR(b->frequency(), 3992.0, 1e-9);
        EXPECT_EQ(b->sampleRate(), 8000.0);
    }
    s.setSampleRate(-1.0);
    EXPECT_EQ(s.sampleRate(), 8000.0);
}

struct LawCase {
    int law;
    double position;
    double dbA, dbB;
};

TEST(ChannelMixer, GainLawsAndFloor) {
    const double half = 20.0 * std::log10(0.5);
    const LawCase cases[] = {
        {2, 0.5, half, half},
        {2, 0.0, 0.0, -140.0},
        {2, 1.0, -140.0, 0.0},
        {1, 0.25, half, 0.0},
        {1, 0.5, 0.0, 0.0},
        {0, 1.0, 0.0, -140.0},
        {0, 0.25, 20.0 * std::log10(0.25), 20.0 * std::log10(0.75)},
        {2, 0.25, 20.0 * std::log10(0.8535533905932737), 20.0 * std::log10(0.1464466094067262)},
    };
    for (const LawCase& c : cases) {
        ChannelMixer m;
        m.setParameter(ChannelMixer::kLaw, c.law);
        m.setParameter(ChannelMixer::kPosition, c.position);
        SCOPED_TRACE(testing::Message() << "law " << c.law << " position " << c.position);
        EXPECT_NEAR(m.gainA().gainDb(), c.dbA, 1e-9);
        EXPECT_NEAR(m.gainB().gainDb(), c.dbB, 1e-9);
        EXPECT_EQ(m.gainA().type(), kBiquadGain);
    }
}

TEST(ChannelMixer, EqualSumLawGainsAddToOne) {
    for (double pos = 0.0; pos <= 1.0; pos += 0.125) {
        double gA = 0, gB = 0;
        ChannelMixer::gains(ChannelMixer::kEqualSum, pos, gA, gB);
        if (gA > 1e-7 && gB > 1e-7) {
            EXPECT_NEAR(gA + gB, 1.0, 1e-15) << pos;
        }
    }
}

TEST(ChannelMixer, LawRoundingAndPositionRange) {
    ChannelMixer m;
    m.setParameter(ChannelMixer::kLaw, 2.4);
    EXPECT_EQ(m.law(), 2);
    m.setParameter(ChannelMixer::kLaw, 0.0);
    m.setParameter(ChannelMixer::kLaw, 2.5);
    EXPECT_EQ(m.law(), 0);
    m.setParameter(ChannelMixer::kLaw, 1.0);
    m.setParameter(ChannelMixer::kLaw, -0.6);
    EXPECT_EQ(m.law(), 1);
    m.setParameter(ChannelMixer::kLaw, NAN);
    m.setParameter(ChannelMixer::kLaw, 1e300);
    EXPECT_EQ(m.law(), 1);
    m.setParameter(ChannelMixer::kLaw, -0.4);
    EXPECT_EQ(m.law(), 0);

    m.setParameter(ChannelMixer::kPosition, 0.3);
    m.setParameter(ChannelMixer::kPosition, 1.01);
    m.setParameter(ChannelMixer::kPosition, -0.01);
    EXPECT_EQ(m.position(), 0.3);
    EXPECT_NEAR(m.gainA().gainDb(), 20.0 * std::log10(0.3), 1e-12);
}

TEST(ChannelMixer, LawChangeRecomputesFromCurrentPosition) {
    ChannelMixer m;
    m.setParameter(ChannelMixer::kLaw, 0.0);
    m.setParameter(ChannelMixer::kPosition, 0.25);
    m.setParameter(ChannelMixer::kLaw, 1.0);
    EXPECT_NEAR(m.gainA().gainDb(), 20.0 * std::log10(0.5), 1e-12);
    EXPECT_NEAR(m.gainB().gainDb(), 0.0, 1e-12);
}

TEST(ChannelMixer, ProcessScalesChannelsAndSums) {
    ChannelMixer m;
    m.setParameter(ChannelMixer::kLaw, 0.0);
    m.setParameter(ChannelMixer::kPosition, 0.25);
    std::vector<double> a(2000, 0.0), b(2000, 0.0), out(2000);
    m.process(a.data(), b.data(), out.data(), 2000);
    std::vector<double> ca = {1.0, 0.5, -1.0}, cb = {1.0, -1.0, 0.25}, o(3);
    m.process(ca.data(), cb.data(), o.data(), 3);
    EXPECT_NEAR(ca[1], 0.125, 1e-12);
    EXPECT_NEAR(cb[1], -0.75, 1e-12);
    EXPECT_NEAR(o[0], 1.0, 1e-12);
    EXPECT_NEAR(o[1], 0.125 - 0.75, 1e-12);
    EXPECT_NEAR(o[2], -0.25 + 0.1875, 1e-12);

    // Muted side leaks at -140 dB.
    m.setParameter(ChannelMixer::kPosition, 1.0);
    std::vector<double> za(2000, 0.0), zb(2000, 0.0);
    m.process(za.data(), zb.data(), out.data(), 2000);
    std::vector<double> la = {0.0}, lb = {1.0}, lo(1);
    m.process(la.data(), lb.data(), lo.data(), 1);
    EXPECT_NEAR(lo[0], 1e-7, 1e-15);
}

TEST(ChannelMixer, RateReachesBothFilters) {
    ChannelMixer m;
    EXPECT_EQ(m.sampleRate(), 44100.0);
    m.setSampleRate(48000.0);
    EXPECT_EQ(m.gainA().sampleRate(), 48000.0);
    EXPECT_EQ(m.gainB().sampleRate(), 48000.0);
    m.setSampleRate(0.0);
    EXPECT_EQ(m.sampleRate(), 48000.0);
}

}  // namespace
}  // namespace flm

#include "engine/graphic_eq.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

using test::dB;
using test::noise;
using test::response;

constexpr double kFs = 44100.0;

void run(GraphicEq& eq, int n) {
    std::vector<double> z(static_cast<std::size_t>(n), 0.0);
    eq.process(z.data(), n);
}

// The equaliser's response from the stored coefficients of its 13 filters.
double cascadeDb(const GraphicEq& eq, double f) {
    std::complex<double> h = response(eq.levelFilter(), f);
    for (int k = 1; k <= GraphicEq::kBandCount; ++k) h *= response(eq.band(k), f);
    return dB(h);
}

TEST(GraphicEq, AtZeroDbPassesTheInput) {
    GraphicEq eq;
    run(eq, 2000);  // lets each filter fade from its construction design
    const std::vector<double> in = noise(4096, 11);
    std::vector<double> buf = in;
    eq.process(buf.data(), 4096);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(buf[i], in[i], 1e-12) << i;
    EXPECT_TRUE(eq.on());
}

struct BandCase {
    unsigned index;
    double gainDb;
    double frequency;
};

TEST(GraphicEq, BandGainIsExactAtItsCentre) {
    const BandCase cases[] = {{1, 15.0, 30.0}, {12, -15.0, 15000.0}, {7, 9.0, 660.0}};
    for (const BandCase& c : cases) {
        GraphicEq eq;
        eq.setParameter(c.index, c.gainDb);
        run(eq, 2000);
        EXPECT_NEAR(cascadeDb(eq, c.frequency), c.gainDb, 1e-9) << c.index;
        EXPECT_NEAR(dB(response(eq.band(static_cast<int>(c.index)), c.frequency)), c.gainDb, 1e-9);
    }
}

TEST(GraphicEq, MeasuredSineFollowsBandGain) {
    GraphicEq eq;
    eq.setParameter(GraphicEq::kBand1, 15.0);
    const int n = 44100;
    std::vector<double> buf = test::sine(n, 30.0, kFs, 0.01);
    eq.process(buf.data(), n);
    EXPECT_NEAR(dB(test::peak(buf, n / 2) / 0.01), 15.0, 0.02);
}

TEST(GraphicEq, LevelMultipliesEverySample) {
    GraphicEq eq;
    eq.setParameter(GraphicEq::kLevel, 6.0);
    run(eq, 2000);
    std::vector<double> buf = {1.0, -0.25, 0.5};
    eq.process(buf.data(), 3);
    EXPECT_NEAR(buf[0], 1.9952623, 1e-7);
    EXPECT_NEAR(buf[1], -0.25 * 1.9952623, 1e-7);
    EXPECT_NEAR(buf[2], 0.5 * 1.9952623, 1e-7);
}

TEST(GraphicEq, OnlyAChangedBandCrossfades) {
    GraphicEq eq;
    eq.setParameter(GraphicEq::kBand4, 3.0);
    run(eq, 2000);
    eq.setParameter(GraphicEq::kBand4, 3.0);
    eq.setParameter(GraphicEq::kLevel + 1, 5.0);  // not a parameter
    run(eq, 16);
    for (int k = 1; k <= 12; ++k) EXPECT_FALSE(eq.band(k).crossfading()) << k;
    eq.setParameter(GraphicEq::kBand5, -2.0);
    run(eq, 16);
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(eq.band(k).crossfading(), k == 5) << k;
    EXPECT_FALSE(eq.levelFilter().crossfading());
    EXPECT_EQ(eq.bandGain(5), -2.0);
}

TEST(GraphicEq, TopBandMovesBelowHalfTheRate) {
    GraphicEq eq;
    eq.setSampleRate(22050.0);
    EXPECT_NEAR(eq.band(12).frequency(), 11002.95, 1e-9);
    EXPECT_EQ(eq.band(11).frequency(), 10000.0);
    EXPECT_EQ(eq.sampleRate(), 22050.0);
    EXPECT_EQ(eq.base().rate(), 22050.0);
    eq.setSampleRate(0.0);
    EXPECT_EQ(eq.sampleRate(), 22050.0);
}

TEST(GraphicEq, SwitchingOffPassesInputAndOnRampsBackIn) {
    GraphicEq eq;
    eq.setParameter(GraphicEq::kLevel, 6.0);
    run(eq, 2000);
    eq.setParameter(GraphicEq::kOn, 0.2);
    std::vector<double> ramp(900, 1.0);
    eq.process(ramp.data(), 900);
    EXPECT_GT(ramp[0], 1.9);
    EXPECT_EQ(ramp[899], 1.0);
    EXPECT_FALSE(eq.base().active());
    const std::vector<double> in = noise(256, 5);
    std::vector<double> buf = in;
    eq.process(buf.data(), 256);
    EXPECT_EQ(buf, in);

    eq.setParameter(GraphicEq::kOn, 0.9);
    std::vector<double> back(1000, 1.0);
    eq.process(back.data(), 1000);
    EXPECT_NEAR(back[0], 1.0 + 0.9952623 / 882.0, 1e-6);
    EXPECT_LT(back[440], 1.9952623 - 0.1);
    EXPECT_NEAR(back[999], 1.9952623, 1e-7);
}

}  // namespace
}  // namespace flm

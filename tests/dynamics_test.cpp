#include "engine/dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace flm {
namespace {

// Feeds a constant until the envelope and any crossfade have settled.
std::vector<double> runConstant(Compressor& comp, double level, int n) {
    std::vector<double> y(static_cast<size_t>(n), level);
    comp.process(y.data(), n);
    return y;
}

TEST(CompressorTest, GainLawConstants) {
    const struct {
        double amount, g, a;
    } cases[] = {{0.5, 3.18052, 0.45860333}, {0.0, 1.0115795, 86.359856}, {1.0, 10.0, 1.0 / 9.0}};
    for (const auto& c : cases) {
        const CompressorSet s = designCompressor(1, c.amount, 0.001, 0.25, 44100.0);
        EXPECT_NEAR(s.a, c.a, 1e-6 * c.a) << c.amount;
        EXPECT_NEAR(s.b, c.a + 1.0, 1e-6 * c.a);
        EXPECT_NEAR(1.0 + 1.0 / s.a, c.g, 1e-5 * c.g);  // G = 1 + 1/a
        EXPECT_DOUBLE_EQ(s.exponent, -0.5 * c.amount);
        // Law 1 lifts quiet signals by at most G and leaves full scale at unity.
        EXPECT_NEAR(compressorGain(s, 1e-12), c.g, 1e-5 * c.g);
        EXPECT_DOUBLE_EQ(compressorGain(s, 1.0), 1.0);
    }
    const CompressorSet s = designCompressor(1, 0.5, 0.001, 0.25, 44100.0);
    EXPECT_NEAR(s.attackCoeff, 0.015594746, 1e-9);
    EXPECT_NEAR(s.releaseCoeff, 6.2868516e-05, 5e-13);
    EXPECT_EQ(designCompressor(1, 0.5, 0.0, 0.0, 44100.0).attackCoeff, 1.0);
}

TEST(CompressorTest, GainEdgesInBothLaws) {
    for (int law : {0, 1}) {
        const CompressorSet s = designCompressor(law, 0.8, 0.001, 0.25, 44100.0);
        EXPECT_EQ(compressorGain(s, 1.5), 1.0);
        EXPECT_EQ(compressorGain(s, 0.0), 0.0);
        EXPECT_EQ(compressorGain(s, -0.1), 0.0);
    }
    const CompressorSet power = designCompressor(0, 0.8, 0.001, 0.25, 44100.0);
    EXPECT_DOUBLE_EQ(compressorGain(power, 0.25), std::pow(0.25, -0.4));
}

TEST(CompressorTest, SteadyLevelsGiveTheLawGain) {
    Compressor comp;
    std::vector<double> y = runConstant(comp, 0.1, 44100 * 3);
    EXPECT_NEAR(y.back() / 0.1, 2.6111612, 1e-6);
    EXPECT_NEAR(comp.currentSet().env, 0.1, 1e-9);
    y = runConstant(comp, 1.0, 44100);
    EXPECT_NEAR(y.back(), 1.0, 1e-9);
}

TEST(CompressorTest, EnvelopeHalvesDistanceInAttackAndReleaseTimes) {
    const double fs = 44100.0;
    CompressorSet s = designCompressor(1, 0.5, 0.01, 0.1, fs);
    for (int i = 0; i < static_cast<int>(0.01 * fs); ++i) {
        compressorEnvelopeStep(s, 1.0);
    }
    EXPECT_NEAR(s.env, 0.5, 0.01);
    s.env = 1.0;
    for (int i = 0; i < static_cast<int>(0.1 * fs); ++i) {
        compressorEnvelopeStep(s, 0.0);
    }
    EXPECT_NEAR(s.env, 0.5, 0.01);
    CompressorSet instant = designCompressor(1, 0.5, 0.0, 0.1, fs);
    compressorEnvelopeStep(instant, -0.3);
    EXPECT_DOUBLE_EQ(instant.env, 0.3);
}

TEST(CompressorTest, SilenceGivesSilence) {
    Compressor comp;
    std::vector<double> y = runConstant(comp, 0.0, 2000);
    for (double v : y) {
        ASSERT_EQ(v, 0.0);
    }
}

TEST(CompressorTest, ParameterAcceptance) {
    Compressor comp;
    runConstant(comp, 0.0, 2000);
    ASSERT_FALSE(comp.dirty());
    const struct {
        unsigned index;
        double x;
        bool accepted;
    } cases[] = {{2, 1.0, true},     {2, 1.01, false}, {2, -0.1, false}, {2, 1.0, false},
                 {3, -0.001, false}, {3, 0.0, true},   {4, 0.25, false}, {4, 0.5, true},
                 {1, 1.49, false},   {1, 1.5, false},  {1, 0.2, true},   {1, -0.6, false},
                 {0, 0.0, false},    {0, 1.0, false},  {7, 1.0, false},  {2, std::nan(""), false}};
    for (const auto& c : cases) {
        comp.setParameter(c.index, c.x);
        EXPECT_EQ(comp.dirty(), c.accepted) << c.index << " " << c.x;
        runConstant(comp, 0.0, 2000);
    }
    EXPECT_EQ(comp.law(), 0);
    EXPECT_EQ(comp.amount(), 1.0);
    EXPECT_EQ(comp.attack(), 0.0);
    EXPECT_EQ(comp.release(), 0.5);
}

TEST(CompressorTest, AmountChangeCrossfadesAfterOneMillisecond) {
    Compressor comp;
    runConstant(comp, 0.1, 44100 * 3);
    const double oldGain = compressorGain(comp.currentSet(), comp.currentSet().env);
    comp.setParameter(Compressor::kAmount, 0.9);
    std::vector<double> y = runConstant(comp, 0.1, 2000);
    const double newGain = compressorGain(comp.currentSet(), comp.currentSet().env);
    ASSERT_GT(newGain, oldGain * 1.5);
    for (int i = 0; i <= 44; ++i) {
        ASSERT_DOUBLE_EQ(y[static_cast<std::size_t>(i)], oldGain * 0.1) << i;
    }
    EXPECT_GT(y[46], oldGain * 0.1);
    EXPECT_LT(y[1366], newGain * 0.1);
    for (int i = 1368; i < 2000; ++i) {
        ASSERT_DOUBLE_EQ(y[static_cast<std::size_t>(i)], newGain * 0.1) << i;
    }
}

TEST(CompressorTest, SwitchedOffPassesInputUnchanged) {
    Compressor comp;
    comp.setParameter(Compressor::kOn, 0.0);
    runConstant(comp, 0.1, 2000);
    std::vector<double> x(300);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.003 * static_cast<double>(i);
    }
    std::vector<double> y = x;
    comp.process(y.data(), static_cast<int>(y.size()));
    EXPECT_EQ(y, x);
}

}  // namespace
}  // namespace flm

#include "engine/dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The compressor as plainly written from its public pieces: the dry copy on
// every block, the idle set's envelope copied on every steady sample, the
// envelope step and the gain law spelt out.
class PlainCompressor {
  public:
    PlainCompressor() {
        sets_.setSampleRate(44100.0);
        sets_.designBoth([this](CompressorSet& set) { design(set); });
        sets_.set(0).env = 0.0;
        sets_.set(1).env = 0.0;
    }
    void setAmount(double amount) {
        amount_ = amount;
        sets_.markDirty();
    }
    void setAttack(double attack) {
        attack_ = attack;
        sets_.markDirty();
    }
    void setOn(bool on) { base_.setEnabled(on ? 1.0 : 0.0); }
    void process(double* block, int n) {
        if (!base_.active()) {
            return;
        }
        base_.saveDry(block, n);
        sets_.begin([this](CompressorSet& set) { design(set); });
        CompressorSet& idle = sets_.previous();
        sets_.process(
            block, n,
            [&idle](CompressorSet& set, double* b, int count) {
                for (int i = 0; i < count; ++i) {
                    step(set, b[i]);
                    idle.env = set.env;
                    b[i] = gain(set, set.env) * b[i];
                }
            },
            [](CompressorSet& set, double x) {
                step(set, x);
                return gain(set, set.env) * x;
            });
        base_.crossfade(block, n);
    }

  private:
    static void step(CompressorSet& set, double x) {
        const double r = std::fabs(x);
        double d = r - set.env;
        d = (d + 1e-10) - 1e-10;
        const double c = set.env < r ? set.attackCoeff : set.releaseCoeff;
        double e = set.env + c * d;
        e = e + 1e-10;
        e = e - 1e-10;
        set.env = e;
    }
    static double gain(const CompressorSet& set, double e) {
        if (e > 1.0)
            return 1.0;
        if (e <= 0.0)
            return 0.0;
        return set.law == 0 ? std::pow(e, set.exponent) : set.b / (e + set.a);
    }
    void design(CompressorSet& set) const {
        const double env = set.env;
        set = designCompressor(1, amount_, attack_, 0.25, 44100.0);
        set.env = env;
    }

    double amount_ = 0.5;
    double attack_ = 0.001;
    CoefficientCrossfade<CompressorSet> sets_{31.0 / 30.0, 0.03};
    ModuleBase base_;
};

// Blocks of every length with amount, attack and switch changes mid-stream
// (crossfades, a fade out and in, empty blocks while the sets differ): alone
// and side by side, the compressor gives the plain one's bits.
TEST(CompressorTest, EveryPathGivesTheBitsOfThePlainCompressor) {
    struct Step {
        int n;
        int index;  // -1: no change
        double x;
    };
    const Step steps[] = {{512, -1, 0},
                          {1, Compressor::kAmount, 0.9},
                          {3, -1, 0},
                          {64, -1, 0},
                          {511, -1, 0},
                          {512, Compressor::kAttack, 0.02},
                          {0, -1, 0},
                          {512, -1, 0},
                          {512, -1, 0},
                          {0, -1, 0},
                          {511, Compressor::kOn, 0.0},
                          {512, -1, 0},
                          {512, Compressor::kOn, 1.0},
                          {64, Compressor::kAmount, 0.1},
                          {512, -1, 0},
                          {1, -1, 0},
                          {3, -1, 0},
                          {512, -1, 0},
                          {512, -1, 0},
                          // A fade that ends inside a block, an empty block
                          // while the two envelopes differ, then a new change.
                          {512, Compressor::kAttack, 0.005},
                          {512, -1, 0},
                          {512, -1, 0},
                          {0, -1, 0},
                          {512, Compressor::kAmount, 0.3},
                          {512, -1, 0}};
    for (int form = 0; form < 2; ++form) {
        Compressor comp;
        Compressor partner;
        PlainCompressor plain;
        PlainCompressor plainPartner;
        int t = 0;
        for (const Step& st : steps) {
            if (st.index >= 0) {
                comp.setParameter(static_cast<unsigned>(st.index), st.x);
                if (st.index == Compressor::kAmount)
                    plain.setAmount(st.x);
                if (st.index == Compressor::kAttack)
                    plain.setAttack(st.x);
                if (st.index == Compressor::kOn)
                    plain.setOn(st.x >= 0.5);
            }
            const auto n = static_cast<size_t>(st.n);
            std::vector<double> x(n), other(n);
            for (size_t i = 0; i < n; ++i, ++t) {
                x[i] = 0.9 * std::sin(0.01 * t) * std::sin(0.0003 * t);
                other[i] = 0.4 * std::cos(0.02 * t);
            }
            std::vector<double> expected = x, expectedOther = other;
            plain.process(expected.data(), st.n);
            plainPartner.process(expectedOther.data(), st.n);
            if (form == 0) {
                comp.process(x.data(), st.n);
                partner.process(other.data(), st.n);
            } else {
                Compressor::processPair(comp, x.data(), partner, other.data(), st.n);
            }
            ASSERT_TRUE(sameBits(x, expected)) << form << " at " << t;
            ASSERT_TRUE(sameBits(other, expectedOther)) << form << " at " << t;
        }
    }
}

}  // namespace
}  // namespace flm

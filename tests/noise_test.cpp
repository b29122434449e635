#include "engine/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace flm {

struct RanrotGeneratorTestAccess {
    static std::uint32_t seededWord(const RanrotGenerator& g, int entry, int word) {
        return word == 0 ? g.savedRing_[entry].first : g.savedRing_[entry].second;
    }

    // Puts the ring one step before its seeded state (rotated to where the
    // indices will stand), so the next step returns it there.
    static void forceOneStepBeforeSeededState(RanrotGenerator& g) {
        const int n = RanrotGenerator::kRingSize;
        g.p1_ = 0;
        g.p2_ = 10;
        // After the step p1 is 16, so entry j must equal saved entry 1 + j.
        for (int j = 1; j < n; ++j) g.ring_[j] = g.savedRing_[1 + j];
        const RanrotGenerator::Entry target = g.savedRing_[1];
        const RanrotGenerator::Entry tap = g.ring_[10];
        g.ring_[0].first = rotr(target.second - tap.first, 19);
        g.ring_[0].second = rotr(target.first - tap.second, 27);
    }

  private:
    static std::uint32_t rotr(std::uint32_t w, int r) { return (w >> r) | (w << (32 - r)); }
};

namespace {

TEST(RanrotGenerator, Seed12345SeededRing) {
    RanrotGenerator g(12345u);
    EXPECT_EQ(RanrotGeneratorTestAccess::seededWord(g, 0, 0), 2370282526u);
    EXPECT_EQ(RanrotGeneratorTestAccess::seededWord(g, 0, 1), 160366231u);
    EXPECT_EQ(RanrotGeneratorTestAccess::seededWord(g, 1, 0), 253441524u);
    EXPECT_EQ(RanrotGeneratorTestAccess::seededWord(g, 1, 1), 1414433221u);
    // The saved copy holds the seeded ring twice in a row.
    for (int j = 0; j < 17; ++j) {
        EXPECT_EQ(RanrotGeneratorTestAccess::seededWord(g, j, 0),
                  RanrotGeneratorTestAccess::seededWord(g, j + 17, 0));
    }
}

TEST(RanrotGenerator, Seed12345FirstBits) {
    RanrotGenerator g(12345u);
    EXPECT_EQ(g.nextBits(), 1800098205u);
    EXPECT_EQ(g.nextBits(), 1358481600u);
    EXPECT_EQ(g.nextBits(), 3228138031u);
}

TEST(RanrotGenerator, FreshSeed12345FirstUnits) {
    RanrotGenerator g(12345u);
    EXPECT_EQ(g.nextUnit(), 0.7074255171947705);
    EXPECT_EQ(g.nextUnit(), 0.5490115321122602);
    EXPECT_EQ(g.nextUnit(), 0.5923306957335048);
}

TEST(RanrotGenerator, ResetRepeatsTheSequence) {
    RanrotGenerator a(77u);
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(a.nextBits());
    a.reset(77u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.nextBits(), first[static_cast<std::size_t>(i)]) << i;
}

TEST(RanrotGenerator, UnitIsBuiltFromTheLowBitsTwice) {
    RanrotGenerator bits(9u);
    RanrotGenerator units(9u);
    for (int i = 0; i < 10000; ++i) {
        const std::uint32_t z = bits.nextBits();
        const double expected =
            (static_cast<double>(z & 0xFFFFFu) * 4294967296.0 + static_cast<double>(z)) *
            std::ldexp(1.0, -52);
        const double u = units.nextUnit();
        ASSERT_EQ(u, expected) << i;
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

// The unit equals the double whose low word is the step's bits and whose
// high word is 1.0's with the low 20 of those bits, less 1.0.
TEST(RanrotGenerator, ArithmeticAssemblyMatchesTheLayoutCopy) {
    RanrotGenerator layout(4242u);
    RanrotGenerator arithmetic(4242u);
    for (int i = 0; i < 10000; ++i) {
        const std::uint32_t z = layout.nextBits();
        const std::uint64_t word =
            (static_cast<std::uint64_t>((z & 0xFFFFFu) | 0x3FF00000u) << 32) | z;
        double copy;
        std::memcpy(&copy, &word, sizeof(copy));
        ASSERT_EQ(copy - 1.0, arithmetic.nextUnit()) << i;
    }
}

TEST(RanrotGenerator, ReturnToSeededStateReseedsAndCountsWithoutWriting) {
    RanrotGenerator g(12345u);
    const auto before = RanrotGenerator::cycleRecoveries();
    RanrotGeneratorTestAccess::forceOneStepBeforeSeededState(g);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    g.nextBits();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    auto after = RanrotGenerator::cycleRecoveries();
    EXPECT_EQ(after.returnedToInitialState, before.returnedToInitialState + 1);
    EXPECT_EQ(after.notInitialized, before.notInitialized);

    // Carries on as a generator seeded afresh, away from the finished cycle.
    RanrotGenerator fresh(12346u);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(g.nextBits(), fresh.nextBits()) << i;

    // Every further recovery is counted too.
    RanrotGeneratorTestAccess::forceOneStepBeforeSeededState(g);
    g.nextBits();
    EXPECT_EQ(RanrotGenerator::cycleRecoveries().returnedToInitialState,
              before.returnedToInitialState + 2);
    RanrotGenerator again(12347u);
    EXPECT_EQ(g.nextBits(), again.nextBits());
}

// The unit is scaled by a multiplication; ldexp is the reference. The result
// depends on z only through its low 20 bits and the 12 above them, so every
// low word is taken with the edge values of the high ones.
TEST(RanrotGenerator, UnitScalingMatchesLdexpOverTheWholeRange) {
    const std::uint32_t highs[] = {0x000u, 0x001u, 0x2A5u, 0x7FFu, 0x800u, 0xFFEu, 0xFFFu};
    for (std::uint32_t high : highs) {
        for (std::uint32_t low = 0; low < (1u << 20); ++low) {
            const std::uint32_t z = (high << 20) | low;
            const double expected = std::ldexp(
                static_cast<double>(z & 0xFFFFFu) * 4294967296.0 + static_cast<double>(z), -52);
            const double u = RanrotGenerator::unitOf(z);
            ASSERT_EQ(std::memcmp(&u, &expected, sizeof(u)), 0) << std::hex << z;
        }
    }
}

// Batches of units are the sequence of single steps, whatever the batch
// lengths, also across a ring that comes full circle inside a batch.
TEST(RanrotGenerator, BatchedUnitsFollowSingleSteps) {
    const int lengths[] = {1, 3, 64, 511, 512, 17, 0, 2};
    RanrotGenerator batched(31u);
    RanrotGenerator single(31u);
    for (int round = 0; round < 3; ++round) {
        for (int n : lengths) {
            std::vector<double> got(static_cast<std::size_t>(n) + 1, -1.0);
            batched.forEachUnit(n,
                                [&got](int i, double u) { got[static_cast<std::size_t>(i)] = u; });
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(got[static_cast<std::size_t>(i)], single.nextUnit()) << n << " " << i;
            }
            ASSERT_EQ(got[static_cast<std::size_t>(n)], -1.0);
        }
        // Both one step before their seeded state, at a different point of
        // the batch each round.
        RanrotGeneratorTestAccess::forceOneStepBeforeSeededState(batched);
        RanrotGeneratorTestAccess::forceOneStepBeforeSeededState(single);
        const auto before = RanrotGenerator::cycleRecoveries().returnedToInitialState;
        std::vector<double> got(40);
        batched.forEachUnit(40, [&got](int i, double u) { got[static_cast<std::size_t>(i)] = u; });
        EXPECT_EQ(RanrotGenerator::cycleRecoveries().returnedToInitialState, before + 1);
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(got[static_cast<std::size_t>(i)], single.nextUnit()) << round << " " << i;
        }
    }
}

// The noise source as plainly written: the dry copy saved on every block and
// one generator call per sample.
struct PlainNoise {
    double amplitude = 1.0;
    ModuleBase base;
    RanrotGenerator generator{1u};
    void process(double* buf, int n) {
        if (!base.active()) {
            return;
        }
        base.saveDry(buf, n);
        for (int i = 0; i < n; ++i) {
            buf[i] = buf[i] + (generator.nextUnit() - 0.5) * (2.0 * amplitude);
        }
        base.crossfade(buf, n);
    }
};

TEST(NoiseSource, BothFormsMatchThePlainSourceThroughSwitchAndLevelChanges) {
    struct Step {
        int n;
        int index;  // -1: no change before this block
        double x;
    };
    const Step steps[] = {
        {512, -1, 0.0}, {1, NoiseSource::kOn, 0.0},          {3, -1, 0.0},
        {511, -1, 0.0}, {64, NoiseSource::kOn, 1.0},         {512, -1, 0.0},
        {3, -1, 0.0},   {512, NoiseSource::kOn, 0.0},        {511, -1, 0.0},
        {512, -1, 0.0}, {64, NoiseSource::kOn, 1.0},         {512, NoiseSource::kLevelDb, -150.0},
        {1, -1, 0.0},   {511, NoiseSource::kAmplitude, 0.25}};
    NoiseSource fast;
    NoiseSource copying;
    PlainNoise plain;
    int t = 0;
    for (const Step& st : steps) {
        if (st.index >= 0) {
            fast.setParameter(st.index, st.x);
            copying.setParameter(st.index, st.x);
            if (st.index == NoiseSource::kOn) {
                plain.base.setEnabled(st.x);
            } else {
                plain.amplitude = fast.amplitude();
            }
        }
        std::vector<double> a(static_cast<std::size_t>(st.n));
        for (double& v : a) v = 0.3 * std::sin(0.01 * t++);
        std::vector<double> b = a;
        const std::vector<double> in = a;
        std::vector<double> c(a.size());
        fast.process(a.data(), st.n);
        plain.process(b.data(), st.n);
        copying.process(in.data(), c.data(), st.n);
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double)))
            << st.n << " at " << t;
        ASSERT_EQ(0, std::memcmp(c.data(), b.data(), c.size() * sizeof(double)))
            << st.n << " at " << t;
    }
}

TEST(NoiseSource, EngineLevelNoiseStaysInsideItsAmplitude) {
    NoiseSource s;
    s.setParameter(NoiseSource::kLevelDb, -150.0);
    std::vector<double> buf(44100, 0.0);
    s.process(buf.data(), static_cast<int>(buf.size()));
    double peak = 0.0;
    for (double v : buf) {
        ASSERT_GE(v, -3.1623e-8);
        ASSERT_LT(v, 3.1623e-8);
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 3.1e-8);
}

TEST(NoiseSource, AddsScaledGeneratorSequence) {
    NoiseSource s;
    s.setParameter(NoiseSource::kAmplitude, 0.25);
    RanrotGenerator reference(1u);
    std::vector<double> buf(256);
    for (int i = 0; i < 256; ++i) buf[static_cast<std::size_t>(i)] = 0.01 * i;
    const std::vector<double> in = buf;
    s.process(buf.data(), 256);
    for (int i = 0; i < 256; ++i) {
        const double r = reference.nextUnit();
        ASSERT_EQ(buf[static_cast<std::size_t>(i)],
                  in[static_cast<std::size_t>(i)] + (r - 0.5) * 0.5)
            << i;
    }
}

TEST(NoiseSource, ParameterIndices) {
    struct Case {
        int index;
        double x;
        double amplitude;
    };
    const Case cases[] = {{3, 0.0, 1.0},   {1, 0.25, 0.25}, {2, 5.0, 1.0},
                          {3, -20.0, 0.1}, {7, 3.0, 1.0},   {1, -2.0, -2.0}};
    for (const Case& c : cases) {
        NoiseSource s;
        s.setParameter(c.index, c.x);
        EXPECT_NEAR(s.amplitude(), c.amplitude, 1e-15) << c.index << " " << c.x;
    }
}

TEST(NoiseSource, SwitchingOffFadesOutOver882Samples) {
    NoiseSource s;
    s.setParameter(NoiseSource::kOn, 0.0);
    std::vector<double> buf(2000, 0.0);
    s.process(buf.data(), static_cast<int>(buf.size()));
    int last = -1;
    for (int i = 0; i < 2000; ++i) {
        if (buf[static_cast<std::size_t>(i)] != 0.0)
            last = i;
    }
    EXPECT_GE(last, 870);
    EXPECT_LE(last, 882);

    std::vector<double> later(64);
    for (int i = 0; i < 64; ++i) later[static_cast<std::size_t>(i)] = std::sin(0.1 * i);
    const std::vector<double> in = later;
    s.process(later.data(), 64);
    EXPECT_EQ(later, in);
}

}  // namespace
}  // namespace flm

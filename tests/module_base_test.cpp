#include "engine/module_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/pending_request.h"

namespace flm {
namespace {

TEST(SampleBuffer, NewBufferHoldsOneZero) {
    SampleBuffer b;
    ASSERT_EQ(b.count(), 1);
    EXPECT_EQ(b.data()[0], 0.0);
}

TEST(SampleBuffer, ResizeToSameCountKeepsSamplesOtherCountsZero) {
    SampleBuffer b;
    const double src[4] = {1, 2, 3, 4};
    b.assign(src, 4);
    b.resize(4);
    EXPECT_EQ(b.data()[3], 4.0);
    b.resize(2);
    b.data()[0] = 7.0;
    b.resize(8);  // larger after smaller: still discards
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.data()[i], 0.0) << i;
}

// A module that works in place and whose off state is its input, as the
// engine's modules use the base.
struct Doubler {
    ModuleBase base;
    void process(double* buf, int n) {
        if (!base.active())
            return;
        base.saveDry(buf, n);
        for (int i = 0; i < n; ++i) buf[i] *= 2.0;
        base.crossfade(buf, n);
    }
};

TEST(ModuleBase, NewModuleOutputsProcessedSignalFromFirstSample) {
    Doubler d;
    std::vector<double> buf(16, 1.0);
    d.process(buf.data(), 16);
    for (double v : buf) EXPECT_EQ(v, 2.0);
    EXPECT_FALSE(d.base.ramping());
}

TEST(ModuleBase, SwitchOffFadesOverTwentyMsThenSkips) {
    Doubler d;
    std::vector<double> warm(4, 1.0);
    d.process(warm.data(), 4);
    d.base.setEnabled(0.2);
    std::vector<double> buf(1000, 1.0);
    d.process(buf.data(), 1000);
    EXPECT_NEAR(buf[0], 1.0 + 881.0 / 882.0, 1e-12);
    for (int i = 883; i < 1000; ++i) EXPECT_EQ(buf[static_cast<std::size_t>(i)], 1.0) << i;
    EXPECT_FALSE(d.base.active());
    std::vector<double> next(10, 0.25);
    d.process(next.data(), 10);
    for (double v : next) EXPECT_EQ(v, 0.25);
}

TEST(ModuleBase, ReversedFadeTurnsBackWithoutGoingInactive) {
    Doubler d;
    std::vector<double> buf(441, 1.0);
    d.process(buf.data(), 1);
    d.base.setEnabled(0.0);
    d.process(buf.data(), 441);  // 10 ms down
    const double low = d.base.mix();
    EXPECT_NEAR(low, 1.0 - 441.0 / 882.0, 1e-9);
    d.base.setEnabled(1.0);
    d.process(buf.data(), 100);
    EXPECT_NEAR(d.base.mix(), low + 100.0 / 882.0, 1e-9);
    EXPECT_TRUE(d.base.active());
}

TEST(ModuleBase, ZeroLengthCrossfadeWhileRampingLeavesMix) {
    ModuleBase base;
    base.setEnabled(0.0);
    base.crossfade(static_cast<double*>(nullptr), 0);
    EXPECT_EQ(base.mix(), 1.0);
    EXPECT_TRUE(base.ramping());
}

TEST(ModuleBase, WithoutDryCopyFadesToExactSilence) {
    ModuleBase base;
    base.setEnabled(0.0);
    std::vector<double> buf(900, 1.0);
    base.crossfade(buf.data(), 900);
    EXPECT_LT(buf[440], 0.51);
    EXPECT_GT(buf[440], 0.49);
    EXPECT_EQ(buf[899], 0.0);
}

TEST(ModuleBase, RateChangeDuringFadeKeepsMix) {
    ModuleBase base;
    base.setEnabled(0.0);
    std::vector<double> buf(100, 1.0);
    base.crossfade(buf.data(), 100);
    const double before = base.mix();
    base.setSampleRate(48000.0);
    EXPECT_DOUBLE_EQ(base.step(), 1.0 / 960.0);
    base.crossfade(buf.data(), 1);
    EXPECT_NEAR(base.mix(), before - 1.0 / 960.0, 1e-15);
}

// Saving the dry copy only for a block whose crossfade reads it gives the
// output of saving it on every block, through switch changes between blocks
// of every length, mono and stereo.
TEST(ModuleBase, DryCopyForFadesOnlyMatchesSavingEveryBlock) {
    struct Step {
        int n;
        double enable;  // < 0: no change
    };
    const Step steps[] = {{512, -1.0}, {1, 0.0},   {3, -1.0},   {511, 1.0},  {64, -1.0},
                          {512, -1.0}, {511, 0.0}, {512, -1.0}, {512, -1.0}, {3, 1.0},
                          {1, 0.0},    {64, 1.0},  {512, -1.0}, {511, -1.0}, {1, -1.0}};
    ModuleBase always;
    ModuleBase onlyFades;
    ModuleBase alwaysStereo;
    ModuleBase onlyFadesStereo;
    bool sawOff = false;
    int t = 0;
    for (const Step& st : steps) {
        if (st.enable >= 0.0) {
            for (ModuleBase* m : {&always, &onlyFades, &alwaysStereo, &onlyFadesStereo}) {
                m->setEnabled(st.enable);
            }
        }
        const auto n = static_cast<std::size_t>(st.n);
        std::vector<double> in(n);
        std::vector<double> inRight(n);
        for (std::size_t i = 0; i < n; ++i, ++t) {
            in[i] = std::sin(0.05 * t);
            inRight[i] = std::cos(0.03 * t);
        }
        // The processed signal: the input doubled.
        const auto processed = [](std::vector<double> v) {
            for (double& x : v) x *= 2.0;
            return v;
        };
        std::vector<double> a = processed(in);
        std::vector<double> b = a;
        always.saveDry(in.data(), st.n);
        onlyFades.saveDryForFade(in.data(), st.n);
        always.crossfade(a.data(), st.n);
        onlyFades.crossfade(b.data(), st.n);
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), n * sizeof(double))) << "mono, " << t;

        std::vector<double> l1 = processed(in);
        std::vector<double> r1 = processed(inRight);
        std::vector<double> l2 = l1;
        std::vector<double> r2 = r1;
        alwaysStereo.saveDry(in.data(), inRight.data(), st.n);
        onlyFadesStereo.saveDryForFade(in.data(), inRight.data(), st.n);
        alwaysStereo.crossfade(l1.data(), r1.data(), st.n);
        onlyFadesStereo.crossfade(l2.data(), r2.data(), st.n);
        ASSERT_EQ(0, std::memcmp(l1.data(), l2.data(), n * sizeof(double))) << "left, " << t;
        ASSERT_EQ(0, std::memcmp(r1.data(), r2.data(), n * sizeof(double))) << "right, " << t;
        ASSERT_EQ(always.mix(), onlyFades.mix());
        ASSERT_EQ(always.active(), onlyFades.active());
        sawOff = sawOff || !always.active();
    }
    // The switch was off with its fade ended at least once, so the copy was
    // also read outside a fade.
    EXPECT_TRUE(sawOff);
}

TEST(ModuleBase, StereoFadeUsesOneMixForBothChannels) {
    ModuleBase base;
    std::vector<double> l(10, 1.0), r(10, 1.0), dl(10, 0.0), dr(10, -1.0);
    base.crossfade(l.data(), r.data(), 1);
    base.setEnabled(0.0);
    base.saveDry(dl.data(), dr.data(), 10);
    base.crossfade(l.data(), r.data(), 10);
    // Left blends 1 with 0, right 1 with -1, at the same mix m: l = m, l - r = 1 - m.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(l[static_cast<std::size_t>(i)] - r[static_cast<std::size_t>(i)],
                    1.0 - l[static_cast<std::size_t>(i)], 1e-12)
            << i;
    EXPECT_NEAR(l[0], 881.0 / 882.0, 1e-12);
    EXPECT_NEAR(r[0], 881.0 / 882.0 - 1.0 / 882.0, 1e-12);
}

}  // namespace
}  // namespace flm

namespace flm {
namespace {

TEST(ModuleSwitch, MovesOnlyOnANewPositionAndIgnoresNaN) {
    unsigned char on = 1;
    EXPECT_FALSE(moveSwitch(on, 0.7));
    EXPECT_FALSE(moveSwitch(on, std::nan("")));
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(moveSwitch(on, 0.4999));
    EXPECT_EQ(on, 0);
    EXPECT_FALSE(moveSwitch(on, -3.0));
    EXPECT_TRUE(moveSwitch(on, 0.5));
    EXPECT_EQ(on, 1);
}

}  // namespace
}  // namespace flm

// A switch-on that lands right after the sample on which a fade towards off
// ended must start a fade in, whatever the block length that ended it.
TEST(ModuleBase, SwitchedOnExactlyAsItsFadeEndsPlaysAgain) {
    for (int block : {1, 2, 7, 64, 441, 882, 883, 1000}) {
        SCOPED_TRACE(block);
        flm::ModuleBase base;
        std::vector<double> buf(static_cast<std::size_t>(block), 1.0);
        base.crossfade(buf.data(), block);
        for (int round = 0; round < 20; ++round) {
            base.setEnabled(0.0);
            while (base.active()) {
                base.saveDry(buf.data(), block);
                base.crossfade(buf.data(), block);
            }
            base.setEnabled(1.0);
            ASSERT_TRUE(base.active());
            ASSERT_TRUE(base.enabled());
            ASSERT_TRUE(base.ramping());
            for (int n = 0; n <= 882 / block + 1; ++n) {
                base.crossfade(buf.data(), block);
            }
            ASSERT_FALSE(base.ramping());
            ASSERT_EQ(base.mix(), 1.0);
        }
    }
}

// Storage grows to the longest length asked for and never shrinks; a new
// length still reads as zeros and the same length keeps the samples.
TEST(SampleBuffer, StorageGrowsOnceAndANewLengthStillReadsZeros) {
    flm::SampleBuffer b;
    const std::vector<double> src(512, 0.25);
    EXPECT_TRUE(b.assign(src.data(), 512));
    EXPECT_EQ(b.capacity(), 512);
    EXPECT_TRUE(b.resize(511));
    EXPECT_EQ(b.capacity(), 512);
    for (int i = 0; i < 511; ++i) {
        ASSERT_EQ(b.data()[i], 0.0);
    }
    b.assign(src.data(), 511);
    EXPECT_TRUE(b.resize(511));
    EXPECT_EQ(b.data()[510], 0.25);
    EXPECT_TRUE(b.reserve(2048));
    EXPECT_EQ(b.count(), 511);
    EXPECT_EQ(b.data()[510], 0.25);
}

TEST(PendingValue, EveryRequestIsTakenOnceWithTheLastValue) {
    flm::PendingValue<int> selection{1};
    EXPECT_FALSE(selection.take());
    EXPECT_EQ(selection.value(), 1);
    // Away and back before the block: still one request, for the value it
    // returned to.
    selection.request(3);
    selection.request(1);
    EXPECT_TRUE(selection.take());
    EXPECT_EQ(selection.value(), 1);
    EXPECT_FALSE(selection.take());
}

TEST(PendingRequest, RaisesBeforeATakeCountOnce) {
    flm::PendingRequest clear;
    EXPECT_FALSE(clear.raised());
    clear.raise();
    clear.raise();
    EXPECT_TRUE(clear.raised());
    EXPECT_TRUE(clear.take());
    EXPECT_FALSE(clear.take());
    EXPECT_FALSE(clear.raised());
}

TEST(TakeChange, TakesOnlyValidDifferentValues) {
    struct Case {
        double held, x;
        bool valid, taken;
    };
    const double nan = std::nan("");
    const Case cases[] = {{0.5, 0.7, true, true},   {0.5, 0.5, true, false},
                          {0.5, 0.7, false, false}, {0.5, nan, true, true},
                          {0.5, nan, false, false}, {-0.0, 0.0, true, false}};
    for (const Case& c : cases) {
        double setting = c.held;
        EXPECT_EQ(flm::takeChange(setting, c.x, c.valid), c.taken) << c.held << " -> " << c.x;
        if (c.taken) {
            EXPECT_TRUE(setting == c.x || (std::isnan(setting) && std::isnan(c.x)));
        } else {
            EXPECT_EQ(setting, c.held);
        }
    }
}

// What the audio path does when storage cannot be had: nothing throws, the
// old storage stays, a crossfade never reads past what its dry copy holds,
// and the delay lines and the tuner's queue make do with what they have.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/module_base.h"
#include "engine/reverb.h"
#include "engine/tuner.h"
#include "tests/allocation_hook.h"

namespace {

struct FailingAllocations {
    FailingAllocations() {
        allocation_hook::failNothrow = true;
        allocation_hook::failThrowing = true;
    }
    ~FailingAllocations() {
        allocation_hook::failNothrow = false;
        allocation_hook::failThrowing = false;
    }
};

TEST(SampleBufferStorage, FailedGrowthKeepsTheBufferAndReportsIt) {
    flm::SampleBuffer b;
    const std::vector<double> src(64, 0.5);
    ASSERT_TRUE(b.assign(src.data(), 64));
    const std::vector<double> longer(4096, 0.75);
    FailingAllocations failing;
    EXPECT_FALSE(b.resize(4096));
    EXPECT_EQ(b.count(), 64);
    EXPECT_EQ(b.data()[63], 0.5);
    EXPECT_FALSE(b.reserve(4096));
    EXPECT_EQ(b.capacity(), 64);
    EXPECT_FALSE(b.assign(longer.data(), 4096));
    EXPECT_EQ(b.count(), 64);
    EXPECT_EQ(b.data()[0], 0.75);
    // Shorter lengths need no storage and still work.
    EXPECT_TRUE(b.resize(32));
}

TEST(SampleBufferStorage, CrossfadeWithADryCopyThatCannotGrowFadesToSilence) {
    flm::ModuleBase base;
    std::vector<double> buf(2048, 1.0);
    base.crossfade(buf.data(), 1);
    base.setEnabled(0.0);
    FailingAllocations failing;
    base.saveDry(buf.data(), 2048);
    base.crossfade(buf.data(), 2048);
    for (double v : buf) {
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
    }
    EXPECT_EQ(buf.back(), 0.0);
    EXPECT_FALSE(base.active());
    base.crossfade(buf.data(), 2048);
    EXPECT_EQ(buf[2047], 0.0);
}

TEST(AudioPathStorage, ReverbRateChangeWithoutStorageKeepsRunning) {
    flm::ReverbUnit reverb;
    reverb.setAllParameters(1, -40.0);
    std::vector<double> left(256, 0.1), right(256, 0.1);
    reverb.process(left.data(), right.data(), 256);
    // Four times the rate wants four times the delay; none can be had.
    reverb.setSampleRate(176400.0);
    FailingAllocations failing;
    for (int b = 0; b < 20; ++b) {
        std::fill(left.begin(), left.end(), 0.1);
        std::fill(right.begin(), right.end(), -0.1);
        EXPECT_NO_THROW(reverb.process(left.data(), right.data(), 256));
        for (int i = 0; i < 256; ++i) {
            ASSERT_TRUE(std::isfinite(left[static_cast<std::size_t>(i)]));
            ASSERT_TRUE(std::isfinite(right[static_cast<std::size_t>(i)]));
        }
    }
}

TEST(AudioPathStorage, TunerQueueWithoutStorageKeepsCounting) {
    flm::Tuner tuner;
    std::vector<double> tone(4096);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.5 * std::sin(0.0628 * static_cast<double>(i));  // 441 Hz
    }
    tuner.process(tone.data(), 64);
    FailingAllocations failing;
    for (int b = 0; b < 40; ++b) {
        EXPECT_NO_THROW(tuner.process(tone.data(), 4096));
    }
}

}  // namespace

// What the buffers do when storage cannot be had: nothing throws, the old
// storage stays, and a crossfade never reads past what its dry copy holds.
#include <gtest/gtest.h>

#include <vector>

#include "engine/module_base.h"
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

}  // namespace

#include "engine/value_maps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace flm {
namespace {

TEST(ValueMaps, LogarithmicRange) {
    EXPECT_NEAR(mapLog(0.5, 80, 5000), 632.456, 1e-3);
    EXPECT_NEAR(mapLog(0.0, 80, 5000), 80.0, 1e-9);
    EXPECT_NEAR(mapLog(1.0, 80, 5000), 5000.0, 1e-9);
}

TEST(ValueMaps, LinearExtrapolatesAndInverts) {
    EXPECT_DOUBLE_EQ(mapLinear(1.2, -15, 15), 21.0);
    EXPECT_DOUBLE_EQ(unmapLinear(0, -25, 25), 0.5);
    EXPECT_NEAR(unmapLinear(mapLinear(0.37, 20, 20000), 20, 20000), 0.37, 1e-15);
}

TEST(ValueMaps, DecibelsToGain) {
    EXPECT_NEAR(mapDbToGain(0.5, -20, 0), 0.316228, 1e-6);
}

struct SelectorCase {
    double x;
    int n;
    int position;
};

TEST(ValueMaps, SelectorIndexTable) {
    const SelectorCase cases[] = {
        {0.5, 2, 2}, {0.4999, 2, 1}, {0.125, 5, 2}, {1.0, 3, 3},  {-0.3, 5, 0},
        {0.0, 4, 1}, {0.9, 5, 5},    {1.2, 5, 6},   {0.24, 3, 1}, {0.25, 3, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selectorIndex(c.x, c.n), c.position) << c.x << " of " << c.n;
    }
}

TEST(ValueMaps, SelectorIndexOutOfIntRangeIsMostNegative) {
    EXPECT_EQ(selectorIndex(1e12, 5), INT_MIN);
    EXPECT_EQ(selectorIndex(-1e12, 5), INT_MIN);
    EXPECT_EQ(selectorIndex(std::nan(""), 5), INT_MIN);
}

TEST(ValueMaps, SelectorValueInvertsWholePositions) {
    EXPECT_DOUBLE_EQ(selectorValue(3, 4), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(selectorValue(1, 4), 0.0);
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(selectorIndex(selectorValue(v, 5), 5), v);
}

}  // namespace
}  // namespace flm

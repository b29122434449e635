#include "engine/partitioned_convolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/cpu_features.h"
#include "tests/convolver_reference.h"
#include "tests/test_support.h"

namespace flm {
namespace {

using test::maxDifference;
using test::noise;

// A decaying random response scaled so that sum |h| = 1: no output can exceed
// the full scale of its input.
std::vector<double> randomResponse(int n, unsigned seed) {
    std::vector<double> h = noise(n, seed);
    double total = 0.0;
    for (int k = 0; k < n; ++k) {
        h[static_cast<std::size_t>(k)] *= std::exp(-3.0 * k / n);
        total += std::fabs(h[static_cast<std::size_t>(k)]);
    }
    for (double& x : h) {
        x /= total;
    }
    return h;
}

// Direct convolution, skipping silent input so that sparse signals stay cheap.
std::vector<double> directConvolution(const std::vector<double>& x, const double* h, int taps) {
    std::vector<double> y(x.size(), 0.0);
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i) {
        if (x[static_cast<std::size_t>(i)] == 0.0) {
            continue;
        }
        const int end = std::min(taps, n - i);
        for (int k = 0; k < end; ++k) {
            y[static_cast<std::size_t>(i + k)] += x[static_cast<std::size_t>(i)] * h[k];
        }
    }
    return y;
}

std::vector<double> convolve(PartitionedConvolver& conv, const std::vector<double>& x, int block) {
    std::vector<double> y(x.size());
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; i += block) {
        conv.processMono(x.data() + i, y.data() + i, std::min(block, n - i));
    }
    return y;
}

struct RowCase {
    int length;
    int smallSize;
    int smallCount;
    int largeSize;
    int largeCount;
};

TEST(PartitionedConvolver, LengthPicksTheFirstRowThatHoldsIt) {
    const RowCase cases[] = {
        {-3, 1, 0, 1, 0},          {0, 1, 0, 1, 0},       {1, 1, 0, 1, 0},
        {2, 2, 0, 2, 0},           {8, 8, 0, 8, 0},       {9, 16, 0, 16, 0},
        {32, 8, 3, 32, 0},         {300, 16, 3, 64, 7},   {1000, 16, 7, 128, 7},
        {1024, 16, 7, 128, 7},     {1025, 32, 7, 256, 7}, {65536, 64, 31, 2048, 31},
        {70000, 64, 31, 2048, 31},
    };
    auto conv = std::make_unique<PartitionedConvolver>();
    for (const RowCase& c : cases) {
        const std::vector<double> h(static_cast<std::size_t>(std::max(c.length, 1)), 0.5);
        conv->loadImpulse(h.data(), c.length);
        EXPECT_EQ(conv->smallSize(), c.smallSize) << c.length;
        EXPECT_EQ(conv->smallCount(), c.smallCount) << c.length;
        EXPECT_EQ(conv->largeCount(), c.largeCount) << c.length;
        if (c.largeCount > 0) {
            EXPECT_EQ(conv->largeSize(), c.largeSize) << c.length;
        }
    }
}

TEST(PartitionedConvolver, EqualsDirectConvolutionFromTheFirstSample) {
    auto conv = std::make_unique<PartitionedConvolver>();
    for (int taps : {1, 8, 300, 1000, 1024, 4096}) {
        const std::vector<double> h = randomResponse(taps, 11u + static_cast<unsigned>(taps));
        const std::vector<double> x = noise(3 * taps + 700, 5u + static_cast<unsigned>(taps));
        conv->loadImpulse(h.data(), taps);
        const std::vector<double> y = convolve(*conv, x, 64);
        EXPECT_LT(maxDifference(y, directConvolution(x, h.data(), taps)), 2e-15) << taps << " taps";
    }
}

TEST(PartitionedConvolver, LongResponsesMatchDirectConvolutionAndKeepTheFirst65536Taps) {
    auto conv = std::make_unique<PartitionedConvolver>();
    // Two bursts, one at a start and one out of step with every block, and the
    // whole tail after each: every partition of both tiers takes part.
    std::vector<double> x(68000, 0.0);
    const std::vector<double> burst = noise(1500, 21u);
    std::copy(burst.begin(), burst.end(), x.begin());
    std::copy(burst.begin(), burst.begin() + 300, x.begin() + 40001);
    for (int taps : {65536, 70000}) {
        const std::vector<double> h = randomResponse(taps, 31u);
        conv->loadImpulse(h.data(), taps);
        const std::vector<double> y = convolve(*conv, x, 4096);
        EXPECT_LT(maxDifference(y, directConvolution(x, h.data(), 65536)), 2e-15)
            << taps << " taps";
    }
}

// Block lengths cycled through by a caller that varies its block length.
std::vector<double> convolveVarying(PartitionedConvolver& conv, const std::vector<double>& x) {
    static const int kLengths[] = {1, 3, 64, 511, 512, 4096, 2, 17, 129, 1000};
    std::vector<double> y(x.size());
    const int n = static_cast<int>(x.size());
    for (int i = 0, c = 0; i < n; c = (c + 1) % 10) {
        const int block = std::min(kLengths[c], n - i);
        conv.processMono(x.data() + i, y.data() + i, block);
        i += block;
    }
    return y;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Response lengths that reach every row of the partition table, with enough
// input after them that every partition of both tiers is heard.
// Both kernel sets, the 256-bit one only where the processor has it.
std::vector<bool> kernelSets() {
    std::vector<bool> sets{false};
    if (cpuHasAvx2() && avx2Enabled()) {
        sets.push_back(true);
    }
    return sets;
}

TEST(PartitionedConvolver, EveryRowAndBlockLengthMatchesThePlainFormToTheBit) {
    auto conv = std::make_unique<PartitionedConvolver>();
    auto plain = std::make_unique<test::ReferenceConvolver>();
    for (int taps : {1,   2,    3,    8,    13,   32,   64,   100,   128,   256,
                     300, 1000, 1024, 2048, 3000, 4096, 8192, 16384, 32768, 65536}) {
        const std::vector<double> h = randomResponse(taps, 91u + static_cast<unsigned>(taps));
        const std::vector<double> x =
            noise(std::min(taps, 4096) * 3 + taps + 1500, 92u + static_cast<unsigned>(taps));
        plain->loadImpulse(h.data(), taps);
        std::vector<double> expected(x.size());
        plain->processMono(x.data(), expected.data(), static_cast<int>(x.size()));
        for (bool wide : kernelSets()) {
            ScopedBaselineKernels kernels(!wide);
            for (int block : {0, 1, 3, 64, 511, 512, 4096}) {
                conv->loadImpulse(h.data(), taps);
                const std::vector<double> y =
                    block == 0 ? convolveVarying(*conv, x) : convolve(*conv, x, block);
                EXPECT_TRUE(sameBits(y, expected))
                    << taps << " taps, block " << block << (wide ? ", wide" : "");
            }
        }
    }
}

TEST(PartitionedConvolver, ClearedHistoryAndInPlaceBlocksMatchAFreshLoadToTheBit) {
    const std::vector<double> h = randomResponse(1024, 101u);
    const std::vector<double> before = noise(1234, 102u);
    const std::vector<double> after = noise(5000, 103u);
    auto plain = std::make_unique<test::ReferenceConvolver>();
    plain->loadImpulse(h.data(), 1024);
    std::vector<double> expected(after.size());
    plain->processMono(after.data(), expected.data(), static_cast<int>(after.size()));
    for (bool wide : kernelSets()) {
        ScopedBaselineKernels kernels(!wide);
        auto conv = std::make_unique<PartitionedConvolver>();
        conv->loadImpulse(h.data(), 1024);
        convolve(*conv, before, 333);
        conv->clearHistory();
        std::vector<double> buffer = after;
        for (int i = 0; i < static_cast<int>(buffer.size()); i += 500) {
            conv->processMono(buffer.data() + i, buffer.data() + i,
                              std::min(500, static_cast<int>(buffer.size()) - i));
        }
        EXPECT_TRUE(sameBits(buffer, expected)) << (wide ? "wide" : "narrow");
    }
}

TEST(PartitionedConvolver, AConvolverForShortResponsesKeepsTheirFirstTapsToTheBit) {
    auto conv = std::make_unique<PartitionedConvolver>(1024);
    auto plain = std::make_unique<test::ReferenceConvolver>();
    const std::vector<double> h = randomResponse(4096, 111u);
    const std::vector<double> x = noise(6000, 112u);
    // Longer responses keep the first 1024 taps and take the 1024-tap row.
    for (int taps : {300, 1024, 1025, 4096}) {
        conv->loadImpulse(h.data(), taps);
        plain->loadImpulse(h.data(), std::min(taps, 1024));
        std::vector<double> expected(x.size());
        plain->processMono(x.data(), expected.data(), static_cast<int>(x.size()));
        EXPECT_TRUE(sameBits(convolveVarying(*conv, x), expected)) << taps << " taps";
        EXPECT_EQ(conv->largeSize(), taps >= 1024 ? 128 : 64) << taps << " taps";
    }
}

TEST(PartitionedConvolver, OutputDoesNotDependOnBlockLength) {
    auto conv = std::make_unique<PartitionedConvolver>();
    const std::vector<double> h = randomResponse(1024, 41u);
    const std::vector<double> x = noise(9000, 42u);
    std::vector<std::vector<double>> outputs;
    for (int block : {1, 7, 4096}) {
        conv->loadImpulse(h.data(), 1024);
        outputs.push_back(convolve(*conv, x, block));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
}

TEST(PartitionedConvolver, NewConvolverIsTheIdentity) {
    auto conv = std::make_unique<PartitionedConvolver>();
    const std::vector<double> x = noise(500, 51u);
    std::vector<double> left(x.size());
    std::vector<double> right(x.size());
    conv->process(x.data(), left.data(), right.data(), static_cast<int>(x.size()));
    EXPECT_EQ(left, x);
    EXPECT_EQ(right, x);
}

TEST(PartitionedConvolver, LoadMidSignalStartsFromSilence) {
    auto conv = std::make_unique<PartitionedConvolver>();
    const std::vector<double> first = randomResponse(1024, 61u);
    const std::vector<double> second = randomResponse(1024, 62u);
    const std::vector<double> before = noise(777, 63u);
    const std::vector<double> after = noise(3000, 64u);
    conv->loadImpulse(first.data(), 1024);
    convolve(*conv, before, 100);
    conv->loadImpulse(second.data(), 1024);
    const std::vector<double> y = convolve(*conv, after, 100);
    EXPECT_LT(maxDifference(y, directConvolution(after, second.data(), 1024)), 2e-15);
}

TEST(PartitionedConvolver, LengthOfZeroOrLessIsSilentAndLengthOneScales) {
    auto conv = std::make_unique<PartitionedConvolver>();
    const std::vector<double> x = noise(200, 71u);
    const double tap = -0.25;
    conv->loadImpulse(&tap, 0);
    for (double v : convolve(*conv, x, 50)) {
        EXPECT_EQ(v, 0.0);
    }
    conv->loadImpulse(&tap, -4);
    for (double v : convolve(*conv, x, 50)) {
        EXPECT_EQ(v, 0.0);
    }
    conv->loadImpulse(&tap, 1);
    const std::vector<double> y = convolve(*conv, x, 50);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(y[i], tap * x[i]);
    }
}

TEST(PartitionedConvolver, MonoOutputMayOverwriteItsInput) {
    auto conv = std::make_unique<PartitionedConvolver>();
    const std::vector<double> h = randomResponse(300, 81u);
    const std::vector<double> x = noise(1000, 82u);
    conv->loadImpulse(h.data(), 300);
    std::vector<double> buffer = x;
    conv->processMono(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_LT(maxDifference(buffer, directConvolution(x, h.data(), 300)), 2e-15);
}

}  // namespace
}  // namespace flm

#include "engine/fft_real.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

using test::noise;

TEST(RealFft, ForwardGivesPackedSpectrumAndInverseReturnsHalfLengthTimes) {
    RealFft fft;
    for (int n : {2, 16, 128, 4096}) {
        const std::vector<double> x = noise(n, 7u + static_cast<unsigned>(n));
        std::vector<double> a = x;
        fft.forward(a.data(), n);
        double worst = 0.0;
        for (int k = 0; k <= n / 2; k += (n > 64 ? 37 : 1)) {
            double re = 0.0;
            double im = 0.0;
            for (int j = 0; j < n; ++j) {
                re += x[static_cast<std::size_t>(j)] * std::cos(2.0 * test::kPi * j * k / n);
                im += x[static_cast<std::size_t>(j)] * std::sin(2.0 * test::kPi * j * k / n);
            }
            if (k == 0) {
                worst = std::max(worst, std::fabs(a[0] - re));
            } else if (k == n / 2) {
                worst = std::max(worst, std::fabs(a[1] - re));
            } else {
                worst = std::max(worst, std::fabs(a[static_cast<std::size_t>(2 * k)] - re));
                worst = std::max(worst, std::fabs(a[static_cast<std::size_t>(2 * k + 1)] - im));
            }
        }
        // Nyquist bin checked on its own, since the stride may skip it.
        double nyquist = 0.0;
        for (int j = 0; j < n; ++j) {
            nyquist +=
                (j % 2 == 0 ? x[static_cast<std::size_t>(j)] : -x[static_cast<std::size_t>(j)]);
        }
        worst = std::max(worst, std::fabs(a[1] - nyquist));
        EXPECT_LT(worst, 1e-13 * n) << "n = " << n;

        fft.inverse(a.data(), n);
        double roundTrip = 0.0;
        for (int j = 0; j < n; ++j) {
            roundTrip = std::max(roundTrip, std::fabs(a[static_cast<std::size_t>(j)] -
                                                      0.5 * n * x[static_cast<std::size_t>(j)]));
        }
        EXPECT_LT(roundTrip, 1e-13 * n) << "n = " << n;
    }
}

// The library-layout transforms are the packed ones without the packing: the
// same bits, whether the arrays are aligned or not, and the input left alone.
TEST(RealFft, LibraryLayoutTransformsGiveThePackedOnesBitsAtAnyAlignment) {
    RealFft fft;
    for (int n : {2, 32, 256, 4096}) {
        const std::vector<double> x = noise(n, 17u + static_cast<unsigned>(n));
        std::vector<double> packed = x;
        fft.forward(packed.data(), n);
        const int half = n / 2;
        // Offsets of 0 and 1 doubles from a 64-byte boundary.
        for (int offset : {0, 1}) {
            std::vector<double> storage(static_cast<std::size_t>(3 * n + 32));
            double* base = storage.data();
            while (reinterpret_cast<std::uintptr_t>(base) % 64 != 0) {
                ++base;
            }
            double* in = base + offset;
            double* bins = in + n + 8;
            double* out = bins + n + 8;
            std::copy(x.begin(), x.end(), in);
            fft.spectrum(in, bins, n);
            EXPECT_TRUE(std::equal(x.begin(), x.end(), in)) << n;
            EXPECT_EQ(bins[0], packed[0]) << n;
            EXPECT_EQ(bins[2 * half], packed[1]) << n;
            for (int k = 1; k < half; ++k) {
                EXPECT_EQ(bins[2 * k], packed[static_cast<std::size_t>(2 * k)]) << n << " " << k;
                EXPECT_EQ(bins[2 * k + 1], -packed[static_cast<std::size_t>(2 * k + 1)])
                    << n << " " << k;
            }
            // The unused imaginary parts of the real bins read as zero.
            bins[1] = 1e300;
            bins[2 * half + 1] = -7.0;
            std::vector<double> back = packed;
            fft.inverse(back.data(), n);
            fft.sequence(bins, out, n);
            for (int j = 0; j < n; ++j) {
                EXPECT_EQ(0.5 * out[j], back[static_cast<std::size_t>(j)]) << n << " " << j;
            }
        }
    }
}

TEST(RealFft, ATransformerForShortLengthsOffersThoseAndLeavesLongerOnesAlone) {
    const struct {
        int asked;
        int longest;
    } cases[] = {{-5, 2}, {1, 2}, {2, 2}, {300, 256}, {256, 256}, {4096, 4096}, {99999, 4096}};
    for (const auto& c : cases) {
        EXPECT_EQ(RealFft(c.asked).longest(), c.longest) << c.asked;
    }
    RealFft full;
    RealFft shorter(256);
    for (int n : {32, 256, 512, 4096}) {
        std::vector<double> a = noise(n, 5u + static_cast<unsigned>(n));
        std::vector<double> b = a;
        const std::vector<double> before = a;
        full.forward(a.data(), n);
        shorter.forward(b.data(), n);
        if (n <= 256) {
            EXPECT_EQ(b, a) << n;
        } else {
            EXPECT_EQ(b, before) << n;
        }
    }
}

TEST(RealFft, UnsupportedLengthsLeaveTheDataAlone) {
    RealFft fft;
    std::vector<double> a = noise(8192, 3u);
    const std::vector<double> before = a;
    for (int n : {0, 1, 3, 24, 8192}) {
        fft.forward(a.data(), n);
        fft.inverse(a.data(), n);
        fft.spectrum(before.data(), a.data(), n);
        std::vector<double> bins = before;
        fft.sequence(bins.data(), a.data(), n);
        EXPECT_EQ(bins, before) << n;
    }
    EXPECT_EQ(a, before);
}

}  // namespace
}  // namespace flm

#include "engine/held_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "test_support.h"

namespace flm {
namespace {

// The hold as first written: decay through the guard, then a square at least
// as large as the level replaces it.
double plainHold(double level, double decay, double x) {
    level = level * decay;
    level = level + 1e-10;
    level = level - 1e-10;
    const double power = x * x;
    return power >= level ? power : level;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Signals that reach every branch of the hold: silence and signed zeros,
// squares equal to the decayed level, values whose squares are denormal or
// below the guard, full scale, NaN and infinities.
std::vector<std::vector<double>> signals(int n) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::vector<double>> out;
    out.push_back(std::vector<double>(static_cast<std::size_t>(n), 0.0));
    out.push_back(std::vector<double>(static_cast<std::size_t>(n), -0.0));
    out.push_back(test::noise(n, 7, 1.2));
    out.push_back(test::sine(n, 55.0, 44100.0, 0.9));
    std::vector<double> mixed = test::noise(n, 8, 1e-13);
    const double specials[] = {1.0, -1.0, 1e-160, 3e-14, 1e-200, nan, inf, -inf, 0.5, -0.0};
    for (int i = 0; i < n; i += 7) {
        mixed[static_cast<std::size_t>(i)] = specials[(i / 7) % 10];
    }
    out.push_back(mixed);
    // Each sample the square root of the level it will meet, so that square
    // and decayed level tie.
    std::vector<double> ties(static_cast<std::size_t>(n));
    double level = 0.25;
    for (int i = 0; i < n; ++i) {
        ties[static_cast<std::size_t>(i)] = i % 3 == 0 ? 0.5 : std::sqrt(level * 0.9998);
        level = plainHold(level, 0.9998, ties[static_cast<std::size_t>(i)]);
    }
    out.push_back(ties);
    return out;
}

const int kLengths[] = {0, 1, 3, 64, 511, 512};
const double kDecays[] = {0.9998428361201173, 0.5, 0.99998};
const double kStarts[] = {0.0, -0.0, 1.0, 7e-27, 1e-30};

TEST(HeldPower, BlocksGiveTheBitsOfThePlainHold) {
    for (int n : kLengths) {
        const auto sigs = signals(n);
        for (const auto& x : sigs) {
            for (double decay : kDecays) {
                for (double start : kStarts) {
                    double expected = start;
                    for (double v : x) expected = plainHold(expected, decay, v);
                    double got = start;
                    meterBlock(got, decay, x.data(), n);
                    ASSERT_TRUE(sameBits(got, expected)) << n << " " << decay << " " << start;
                    double single = start;
                    for (double v : x) single = holdPower(single, decay, v);
                    ASSERT_TRUE(sameBits(single, expected));
                }
            }
        }
    }
}

TEST(HeldPower, PairAndStereoFormsGiveTheBitsOfThePlainHold) {
    for (int n : kLengths) {
        const auto sigs = signals(n);
        for (std::size_t a = 0; a < sigs.size(); ++a) {
            const auto& l = sigs[a];
            const auto& r = sigs[(a + 1) % sigs.size()];
            const auto& m = sigs[(a + 2) % sigs.size()];
            for (double decay : kDecays) {
                for (double start : kStarts) {
                    double mono = start;
                    double stereo = start / 2.0;
                    for (std::size_t i = 0; i < l.size(); ++i) {
                        mono = plainHold(mono, decay, m[i]);
                        // One decay per sample index, then the right square.
                        stereo = plainHold(stereo, decay, l[i]);
                        const double pr = r[i] * r[i];
                        if (pr >= stereo)
                            stereo = pr;
                    }
                    double gotStereo = start / 2.0;
                    meterBlock(gotStereo, decay, l.data(), r.data(), n);
                    ASSERT_TRUE(sameBits(gotStereo, stereo)) << n << " " << a;

                    double gotMono = start;
                    gotStereo = start / 2.0;
                    meterMonoAndStereo(gotMono, m.data(), gotStereo, l.data(), r.data(), decay, n);
                    ASSERT_TRUE(sameBits(gotMono, mono)) << n << " " << a;
                    ASSERT_TRUE(sameBits(gotStereo, stereo)) << n << " " << a;

                    double pairA = start;
                    double pairB = start / 2.0;
                    double plainB = start / 2.0;
                    for (double v : l) plainB = plainHold(plainB, 0.75, v);
                    meterPair(pairA, decay, m.data(), pairB, 0.75, l.data(), n);
                    ASSERT_TRUE(sameBits(pairA, mono)) << n << " " << a;
                    ASSERT_TRUE(sameBits(pairB, plainB)) << n << " " << a;
                }
            }
        }
    }
}

// A NaN level (never made by the hold itself) stays NaN in every form, as it
// did when a square had to be at least as large to replace it.
TEST(HeldPower, NaNLevelStaysNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> x = test::noise(64, 3, 2.0);
    double expected = nan;
    for (double v : x) expected = plainHold(expected, 0.9, v);
    double got = nan;
    meterBlock(got, 0.9, x.data(), 64);
    EXPECT_TRUE(sameBits(got, expected));
    EXPECT_TRUE(std::isnan(got));
}

}  // namespace
}  // namespace flm

// What the tests share: constants, test signals, level measures, filter
// responses from stored coefficients and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/biquad.h"

namespace flm {
namespace test {

constexpr double kPi = 3.14159265358979323846;

// n samples of uniform noise in [-amplitude, amplitude], the same for a seed.
template <class Seed>
std::vector<double> noise(int n, Seed seed, double amplitude = 1.0) {
    static_assert(std::is_integral<Seed>::value, "a seed is a whole number");
    std::mt19937 gen(static_cast<std::mt19937::result_type>(seed));
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) {
        x = dist(gen);
    }
    return v;
}

// n samples of a sine of frequency f at the sample rate fs.
inline std::vector<double> sine(int n, double f, double fs, double amplitude = 1.0) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<std::size_t>(i)] = amplitude * std::sin(2.0 * kPi * f * i / fs);
    }
    return v;
}

// Largest absolute difference over the length of a.
inline double maxDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    return worst;
}

// Peak magnitude over [from, end).
inline double peak(const std::vector<double>& v, std::size_t from = 0) {
    double p = 0.0;
    for (std::size_t i = from; i < v.size(); ++i) {
        p = std::max(p, std::abs(v[i]));
    }
    return p;
}

inline double dB(std::complex<double> h) {
    return 20.0 * std::log10(std::abs(h));
}

// Response of one coefficient set at f.
inline std::complex<double> response(const BiquadCoefficients& c, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.na1 * z1 - c.na2 * z2);
}

// Response of a Biquad's steady set at f.
inline std::complex<double> response(const Biquad& b, double f) {
    return response(b.coefficients(), f, b.sampleRate());
}

// Clears <build>/<area>/<running test's name> and makes it anew, so that
// each test starts from an empty folder and leaves its files for a look at
// what failed. Its path.
inline std::string freshScratchFolder(const std::string& area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path path = std::filesystem::path(FLM_BINARY_DIR) / area / info->name();
    std::error_code error;
    std::filesystem::remove_all(path, error);
    EXPECT_FALSE(error) << "cannot clear " << path << ": " << error.message();
    std::filesystem::create_directories(path, error);
    EXPECT_FALSE(error) << "cannot create " << path << ": " << error.message();
    return path.string();
}

// A fixture whose test gets a fresh scratch folder, dir, in the given area.
class ScratchFolderTest : public ::testing::Test {
  protected:
    explicit ScratchFolderTest(std::string area) : area_(std::move(area)) {}

    void SetUp() override {
        dir = freshScratchFolder(area_);
        ASSERT_FALSE(HasFailure()) << "no scratch folder";
    }

    std::string dir;

  private:
    std::string area_;
};

}  // namespace test
}  // namespace flm

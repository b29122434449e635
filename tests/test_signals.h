// Signals and comparisons shared by the signal-processing tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace flm {
namespace test {

// n samples of uniform noise in [-amplitude, amplitude], the same for a seed.
inline std::vector<double> randomSignal(int n, unsigned seed, double amplitude = 1.0) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<double> v(n);
    for (double& x : v) {
        x = dist(gen);
    }
    return v;
}

// Largest absolute difference over the length of a.
inline double maxDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    }
    return worst;
}

}  // namespace test
}  // namespace flm

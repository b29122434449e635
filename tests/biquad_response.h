// Helpers for filter tests: responses computed from stored coefficients,
// test signals and level measurement.
#pragma once

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "engine/biquad.h"

namespace flm {
namespace testing_support {

inline double pi() {
    return std::acos(-1.0);
}

// Response of one coefficient set at f.
inline std::complex<double> response(const BiquadCoefficients& c, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi() * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.na1 * z1 - c.na2 * z2);
}

// Response of a Biquad's steady set at f.
inline std::complex<double> response(const Biquad& b, double f) {
    return response(b.coefficients(), f, b.sampleRate());
}

inline double dB(std::complex<double> h) {
    return 20.0 * std::log10(std::abs(h));
}

inline std::vector<double> noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

inline std::vector<double> sine(int n, double f, double fs, double amplitude = 1.0) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = amplitude * std::sin(2.0 * pi() * f * i / fs);
    return v;
}

// Peak magnitude over [from, end).
inline double peak(const std::vector<double>& v, size_t from) {
    double p = 0.0;
    for (size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(v[i]));
    return p;
}

}  // namespace testing_support
}  // namespace flm

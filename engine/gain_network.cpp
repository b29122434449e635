#include "engine/gain_network.h"

#include <algorithm>
#include <cmath>

#include "engine/denormal.h"
#include "engine/module_base.h"

namespace flm {

namespace {

constexpr double kCrossfadeStart = 1.05;
constexpr double kCrossfadeSeconds = 0.02;
constexpr double kPrewarpHz = 1000.0;

// A coefficient c0 + c1 P + c2 P^2 of an analogue prototype.
struct PotPolynomial {
    double c0, c1, c2;
    double at(double p) const { return c0 + (c1 + c2 * p) * p; }
};

struct Prototype {
    int order;
    PotPolynomial n[kGainNetworkMaxOrder + 1];
    PotPolynomial d[kGainNetworkMaxOrder + 1];
};

constexpr double kT0 = 1e15 / 44.0;

// Coefficients of s^0 .. s^3; every numerator is a multiple of P s.
constexpr Prototype kPrototypes[kGainNetworkTopologies] = {
    {1,
     {{0, 0, 0}, {0, 2.5e11, 0}, {0, 0, 0}, {0, 0, 0}},
     {{kT0, kT0, 0}, {2.5065e11, 2.5065e11, -2.5e11}, {0, 0, 0}, {0, 0, 0}}},
    {2,
     {{0, 0, 0}, {0, 1e21, 0}, {0, 4.7e17, -4.7e17}, {0, 0, 0}},
     {{1e21, 2.12765957447e21, 0},
      {1.00177e21, 2.13095553191e21, -2.12865957447e21},
      {6.11e14, 4.70689e17, -4.713e17},
      {0, 0, 0}}},
    {2,
     {{0, 0, 0}, {0, 4.7e11, 0}, {0, 0, 0}, {0, 0, 0}},
     {{4.7e11, 1e12, 0}, {4.70611e11, 1.0015209e12, -1e12}, {0, 2.2118717e8, -2.209e8}, {0, 0, 0}}},
    {3,
     {{0, 0, 0}, {0, 4.54545454545e24, 0}, {0, 2.00409090909e21, -1e21}, {0, 2.209e17, -2.209e17}},
     {{2.06708677686e26, 2.06611570248e23, 0},
      {4.64461918223e24, -4.08334504132e22, -4.59090909091e21},
      {1.01673774736e21, 9.90145217045e20, -1.00148543182e21},
      {2.8717e14, 2.2061311717e17, -2.2090028717e17}}},
    {3,
     {{0, 0, 0}, {0, 5.17e35, 0}, {0, 1.22012e33, -5.17e32}, {0, 7.0312e29, -7.0312e29}},
     {{4.559e37, 9.7e37, -2.5e37},
      {9.549037e35, 2.00962e36, -1.2185e36},
      {1.09238528e33, 2.4698253e33, -2.8553125e33},
      {1.05468e27, 7.0478872e29, -7.058434e29}}},
    {2,
     {{0, 0, 0}, {0, 1.1e21, 0}, {0, 2.4299e17, 0}, {0, 0, 0}},
     {{5e22, 9.67117988395e22, 0},
      {1.629475e21, 3.15178916828e21, -2.12765957447e21},
      {2.43305887e17, 4.70611e17, -4.7e17},
      {0, 0, 0}}},
};

// Coefficients of z^0 .. z^-m of (1 - z^-1)^k (1 + z^-1)^(m - k).
void bilinearKernel(int k, int m, double* out) {
    for (int j = 0; j <= kGainNetworkMaxOrder; ++j) {
        out[j] = j == 0 ? 1.0 : 0.0;
    }
    for (int f = 0; f < m; ++f) {
        const double sign = f < k ? -1.0 : 1.0;
        for (int j = f + 1; j > 0; --j) {
            out[j] += sign * out[j - 1];
        }
    }
}

}  // namespace

GainNetworkAnalog gainNetworkAnalog(int topology, double potSquared) {
    const Prototype& proto = kPrototypes[topology];
    GainNetworkAnalog a;
    a.order = proto.order;
    for (int k = 0; k <= kGainNetworkMaxOrder; ++k) {
        a.n[k] = proto.n[k].at(potSquared);
        a.d[k] = proto.d[k].at(potSquared);
    }
    return a;
}

GainNetworkCoefficients bilinearGainNetwork(const GainNetworkAnalog& analog, double fs) {
    const double pi = std::acos(-1.0);
    const double kb = 2.0 * pi * kPrewarpHz / std::tan(pi * kPrewarpHz / fs);
    const int m = analog.order;
    double bz[kGainNetworkMaxOrder + 1] = {};
    double az[kGainNetworkMaxOrder + 1] = {};
    double kbPower = 1.0;
    for (int k = 0; k <= m; ++k) {
        double kernel[kGainNetworkMaxOrder + 1];
        bilinearKernel(k, m, kernel);
        for (int j = 0; j <= m; ++j) {
            bz[j] += analog.n[k] * kbPower * kernel[j];
            az[j] += analog.d[k] * kbPower * kernel[j];
        }
        kbPower *= kb;
    }
    GainNetworkCoefficients c;
    for (int j = 0; j <= kGainNetworkMaxOrder; ++j) {
        c.b[j] = j <= m ? denormalGuard(bz[j] / az[0]) : 0.0;
    }
    for (int j = 1; j <= kGainNetworkMaxOrder; ++j) {
        c.na[j - 1] = j <= m ? -denormalGuard(az[j] / az[0]) : 0.0;
    }
    return c;
}

GainNetwork::GainNetwork() : sets_(kCrossfadeStart, kCrossfadeSeconds) {
    setAllParameters(0, 0.5);
    setSampleRate(44100.0);
    sets_.designBoth([this](GainNetworkSet& set) { design(set); });
}

void GainNetwork::setParameter(unsigned index, double value) {
    if (index == kTopology) {
        const double t = std::floor(value + 0.5);
        if (!(t >= 0.0 && t < kGainNetworkTopologies)) {
            return;
        }
        topology_ = static_cast<int>(t);
        sets_.markDirty();
    } else if (index == kPot) {
        if (!takeChange(pot_, value, value >= 0.0 && value <= 1.0)) {
            return;
        }
        potSquared_ = value * value;
        sets_.markDirty();
    }
}

void GainNetwork::setAllParameters(int topology, double pot) {
    setParameter(kTopology, topology);
    setParameter(kPot, pot);
}

void GainNetwork::setSampleRate(double rate) {
    if (!(rate > 0.0) || rate == sampleRate_) {
        return;
    }
    sampleRate_ = rate;
    sets_.markDirty();
    sets_.setSampleRate(rate);
}

void GainNetwork::design(GainNetworkSet& set) const {
    set = GainNetworkSet();
    set.k = bilinearGainNetwork(gainNetworkAnalog(topology_, potSquared_), sampleRate_);
}

namespace {

// Guards the new output and moves it and the input into the histories.
inline double pushSample(GainNetworkSet& s, double x, double y) {
    y = denormalGuard(y);
    s.y[2] = s.y[1];
    s.y[1] = s.y[0];
    s.y[0] = y;
    s.x[2] = s.x[1];
    s.x[1] = s.x[0];
    s.x[0] = x;
    return y;
}

inline double filterSample(GainNetworkSet& s, double x) {
    const GainNetworkCoefficients& k = s.k;
    return pushSample(s, x,
                      k.b[0] * x + k.b[1] * s.x[0] + k.b[2] * s.x[1] + k.b[3] * s.x[2] +
                          k.na[0] * s.y[0] + k.na[1] * s.y[1] + k.na[2] * s.y[2]);
}

// The steady filter of a first-order set (topology 0, the one the channels
// use) without the terms of the orders it does not have. Each of those is a
// zero coefficient times a finite value, a signed zero; adding a signed zero
// leaves a non-zero sum as it is and a zero sum a zero of some sign, and the
// guard turns every zero into +0. So the output is the same, as long as every
// input and output that meets a zero coefficient is finite.
inline double filterFirstOrder(GainNetworkSet& s, double x) {
    const GainNetworkCoefficients& k = s.k;
    return pushSample(s, x, k.b[0] * x + k.b[1] * s.x[0] + k.na[0] * s.y[0]);
}

// Whether filterFirstOrder gives filterSample's bits over this block: the set
// is of the first order, and bounded inputs and state with bounded gains and
// a stable pole keep every output far from overflow (below about 1e110), so
// all stay finite. Anything else (NaN, infinities, huge values, a pole near
// 1) takes the full filter.
bool firstOrderHolds(const GainNetworkSet& s, const double* block, int n) {
    constexpr double kBound = 1e100;
    const GainNetworkCoefficients& k = s.k;
    if (!(k.b[2] == 0.0 && k.b[3] == 0.0 && k.na[1] == 0.0 && k.na[2] == 0.0 &&
          std::fabs(k.b[0]) <= 1e3 && std::fabs(k.b[1]) <= 1e3 && std::fabs(k.na[0]) <= 0.999999)) {
        return false;
    }
    bool bounded = true;
    for (int j = 0; j < kGainNetworkMaxOrder; ++j) {
        bounded = bounded && std::fabs(s.x[j]) <= kBound && std::fabs(s.y[j]) <= kBound;
    }
    for (int i = 0; i < n; ++i) {
        bounded &= std::fabs(block[i]) <= kBound;
    }
    return bounded;
}

template <typename Step>
void runSet(GainNetworkSet& set, double* block, int n, Step step) {
    // A local copy keeps the state in registers.
    GainNetworkSet s = set;
    for (int i = 0; i < n; ++i) {
        block[i] = step(s, block[i]);
    }
    set = s;
}

void runSteady(GainNetworkSet& set, double* block, int n) {
    if (firstOrderHolds(set, block, n)) {
        runSet(set, block, n, filterFirstOrder);
    } else {
        runSet(set, block, n, filterSample);
    }
}

}  // namespace

void GainNetwork::processPair(GainNetwork& a, double* bufferA, GainNetwork& b, double* bufferB,
                              int count) {
    if (a.sets_.dirty() || a.sets_.crossfading() || b.sets_.dirty() || b.sets_.crossfading()) {
        a.process(bufferA, count);
        b.process(bufferB, count);
        return;
    }
    if (firstOrderHolds(a.sets_.current(), bufferA, count) &&
        firstOrderHolds(b.sets_.current(), bufferB, count)) {
        runSteadyPair(a.sets_, bufferA, b.sets_, bufferB, count, filterFirstOrder);
    } else {
        runSteadyPair(a.sets_, bufferA, b.sets_, bufferB, count, filterSample);
    }
}

void GainNetwork::process(double* buffer, int count) {
    sets_.begin([this](GainNetworkSet& set) { design(set); });
    sets_.process(buffer, count, runSteady, filterSample);
}

void GainNetwork::clearState() {
    for (int k = 0; k < 2; ++k) {
        GainNetworkSet& s = sets_.set(k);
        std::fill(s.x, s.x + kGainNetworkMaxOrder, 0.0);
        std::fill(s.y, s.y + kGainNetworkMaxOrder, 0.0);
    }
}

}  // namespace flm

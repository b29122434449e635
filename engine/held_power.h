// The held power behind every level meter: it rises at once to a louder
// sample's square and falls by a fixed factor per sample, halving in 0.1 s.
#pragma once

#include <cmath>

#include "engine/denormal.h"

namespace flm {

// Per-sample fall of a held power at rate fs.
inline double meterDecayFor(double fs) {
    return std::pow(0.5, 1.0 / (0.1 * fs));
}

// One sample: the level decays, then a louder sample's square replaces it.
inline double holdPower(double level, double decay, double x) {
    level = denormalGuard(level * decay);
    const double power = x * x;
    return power >= level ? power : level;
}

// holdPower over a block.
inline void meterBlock(double& level, double decay, const double* block, int count) {
    double held = level;
    for (int i = 0; i < count; ++i) {
        held = holdPower(held, decay, block[i]);
    }
    level = held;
}

// meterBlock on two blocks at once, each with its own hold; side by side so
// that the two recursions overlap.
inline void meterPair(double& levelA, double decayA, const double* blockA, double& levelB,
                      double decayB, const double* blockB, int count) {
    double a = levelA;
    double b = levelB;
    for (int i = 0; i < count; ++i) {
        a = holdPower(a, decayA, blockA[i]);
        b = holdPower(b, decayB, blockB[i]);
    }
    levelA = a;
    levelB = b;
}

// One hold over two channels: one decay per sample index, then the louder of
// the two squares may replace it.
inline void meterBlock(double& level, double decay, const double* left, const double* right,
                       int count) {
    double held = level;
    for (int i = 0; i < count; ++i) {
        held = holdPower(held, decay, left[i]);
        const double powerRight = right[i] * right[i];
        if (powerRight >= held) {
            held = powerRight;
        }
    }
    level = held;
}

}  // namespace flm

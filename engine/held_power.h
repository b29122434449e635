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

// The larger of a square and a held level; a square that is NaN keeps the
// level. Written as the processor's max (the level when neither is larger),
// which is one step in the recursion instead of a compare and a blend. A
// square equal to the level is the same value: both are +0 or above, a square
// is never -0, and a decayed level has been through the guard, which turns
// -0 into +0.
inline double louder(double power, double level) {
    return power > level ? power : level;
}

// One sample: the level decays, then a louder sample's square replaces it.
inline double holdPower(double level, double decay, double x) {
    return louder(x * x, denormalGuard(level * decay));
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
        held = louder(right[i] * right[i], holdPower(held, decay, left[i]));
    }
    level = held;
}

// meterBlock on a mono block and the two-channel meterBlock on left and right,
// in one loop, so that the two recursions overlap.
inline void meterMonoAndStereo(double& levelMono, const double* mono, double& levelStereo,
                               const double* left, const double* right, double decay, int count) {
    double a = levelMono;
    double b = levelStereo;
    for (int i = 0; i < count; ++i) {
        a = holdPower(a, decay, mono[i]);
        b = louder(right[i] * right[i], holdPower(b, decay, left[i]));
    }
    levelMono = a;
    levelStereo = b;
}

}  // namespace flm

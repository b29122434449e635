// Impulse responses of the three speaker cabinets, designed by
// tools/design_cabinet_impulses.cpp for four sample rates.
#pragma once

namespace flm {

constexpr int kCabinetTaps = 1024;
constexpr int kCabinetCount = 3;     // 1x15, 4x10, 8x10
constexpr int kCabinetRateSets = 4;  // 44100, 48000, 88200, 96000 Hz
constexpr int kCabinetSetStride = kCabinetCount * kCabinetTaps;

// Tap k of cabinet c in rate set s is element s * kCabinetSetStride + c * kCabinetTaps + k.
extern const double kCabinetImpulses[kCabinetRateSets * kCabinetSetStride];

}  // namespace flm

// The 64-tap linear-phase low-pass shared by the amp channel's interpolator
// and decimator, and the two polyphase kernels that run it on 64-entry rings.
#pragma once

#include <array>

namespace flm {

constexpr int kOversamplingFirLength = 64;
constexpr int kOversamplingRingMask = kOversamplingFirLength - 1;

// h[0..63], symmetric (h[63 - j] = h[j]), summing to 1.
extern const std::array<double, kOversamplingFirLength> kOversamplingFir;

// Pushes one input sample x into the ring (index moves down by one) and writes
// factor output samples at the raised rate: zero-stuffing followed by the FIR,
// evaluated one phase at a time, each scaled by gain.
void interpolateSample(double* ring, int& index, double x, int factor, double gain, double* out);

// Pushes factor samples at the raised rate into the ring and returns the FIR
// output at the last of them.
double decimateSample(double* ring, int& index, const double* in, int factor);

// interpolateSample for each of count inputs, out receiving factor samples per
// input; the same bits and ring state, computed several outputs at a time.
void interpolateBlock(double* ring, int& index, const double* in, int count, int factor,
                      double gain, double* out);
// decimateSample for each group of factor samples of in (count groups); the
// same bits and ring state, computed several outputs at a time.
void decimateBlock(double* ring, int& index, const double* in, int count, int factor, double* out);

}  // namespace flm

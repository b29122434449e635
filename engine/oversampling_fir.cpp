#include "engine/oversampling_fir.h"

#include <array>

namespace flm {

namespace {

// The first half of the response; the second half mirrors it.
constexpr std::array<double, kOversamplingFirLength / 2> kHalf = {
    -7.152272101153e-07, -3.235138521791e-06, -1.062856200654e-05, -2.592168886885e-05,
    -4.890263352696e-05, -7.282810337232e-05, -8.098592885315e-05, -4.534775617938e-05,
    6.980266163204e-05,  0.0002969076189452,  0.0006465370192265,  0.001084260778296,
    0.001510030847876,   0.001750145452996,   0.001572357436754,   0.0007313414191055,
    -0.0009557397016156, -0.003514257183389,  -0.006719133909772,  -0.01003264902487,
    -0.01260234954421,   -0.01333991159347,   -0.01108463786045,   -0.004832693616861,
    0.006009132818093,   0.02140167782076,    0.04054274867932,    0.06187364863247,
    0.08324182929542,    0.102203145126,      0.1164121907352,     0.1240241811311,
};

constexpr std::array<double, kOversamplingFirLength> mirrored() {
    std::array<double, kOversamplingFirLength> h{};
    for (int j = 0; j < kOversamplingFirLength / 2; ++j) {
        h[static_cast<std::size_t>(j)] = kHalf[static_cast<std::size_t>(j)];
        h[static_cast<std::size_t>(kOversamplingFirLength - 1 - j)] =
            kHalf[static_cast<std::size_t>(j)];
    }
    return h;
}

}  // namespace

const std::array<double, kOversamplingFirLength> kOversamplingFir = mirrored();

void interpolateSample(double* ring, int& index, double x, int factor, double gain, double* out) {
    index = (index - 1) & kOversamplingRingMask;
    ring[index] = x;
    for (int k = 0; k < factor; ++k) {
        double acc = 0.0;
        // ring[(index + m) & mask] is the input m samples back.
        for (int m = 0, j = k; j < kOversamplingFirLength; ++m, j += factor) {
            acc += ring[(index + m) & kOversamplingRingMask] *
                   kOversamplingFir[static_cast<std::size_t>(j)];
        }
        out[k] = gain * acc;
    }
}

double decimateSample(double* ring, int& index, const double* in, int factor) {
    for (int k = 0; k < factor; ++k) {
        index = (index - 1) & kOversamplingRingMask;
        ring[index] = in[k];
    }
    double acc = 0.0;
    for (int j = 0; j < kOversamplingFirLength; ++j) {
        acc += ring[(index + j) & kOversamplingRingMask] *
               kOversamplingFir[static_cast<std::size_t>(j)];
    }
    return acc;
}

}  // namespace flm

#include "engine/oversampling_fir.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::array<double, 2 * kOversamplingFirLength> paired() {
    const std::array<double, kOversamplingFirLength> h = mirrored();
    std::array<double, 2 * kOversamplingFirLength> pairs{};
    for (std::size_t j = 0; j < kOversamplingFirLength; ++j) {
        pairs[2 * j] = h[j];
        pairs[2 * j + 1] = h[j];
    }
    return pairs;
}

// Inputs per pass of the block kernels; bounds their stack lines.
constexpr int kChunk = 64;
using oversampling_detail::pushRing;

// One output of a phase: sum over m of x[-m] h[first + step m], in that order.
inline double phaseSum(const double* x, int first, int step) {
    double acc = 0.0;
    for (int m = 0, j = first; j < kOversamplingFirLength; ++m, j += step) {
        acc += x[-m] * kOversamplingFir[static_cast<std::size_t>(j)];
    }
    return acc;
}

}  // namespace

const std::array<double, kOversamplingFirLength> kOversamplingFir = mirrored();

alignas(16) const std::array<double, 2 * kOversamplingFirLength> kOversamplingFirPairs = paired();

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

namespace {

#if defined(__SSE2__)
// Vectors of two neighbouring outputs kept per pass: enough independent sums
// to hide the adder's latency. Each lane keeps the scalar order of
// multiplies and adds, so the bits are those of the one-sample kernels.
constexpr int kSums = 8;
#endif

// Interpolation with factor F over passes of at most kChunk inputs.
template <int F>
void interpolateChunks(double* ring, int& index, const double* in, int count, double gain,
                       double* out) {
    constexpr int kTaps = kOversamplingFirLength / F;
    // line[kTaps + i] is input i of the pass, line[kTaps - 1 - m] the input
    // m + 1 samples before it.
    double line[static_cast<std::size_t>(kTaps + kChunk)];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        for (int m = 0; m < kTaps; ++m) {
            line[kTaps - 1 - m] = ring[(index + m) & kOversamplingRingMask];
        }
        std::copy(in + start, in + start + n, line + kTaps);
        pushRing(ring, index, in + start, n);
        const double* x = line + kTaps;
        double* o = out + start * F;
        int i = 0;
#if defined(__SSE2__)
        constexpr int kVectors = kSums / F;
        const __m128d g = _mm_set1_pd(gain);
        for (; i + 2 * kVectors <= n; i += 2 * kVectors) {
            __m128d acc[static_cast<std::size_t>(F)][static_cast<std::size_t>(kVectors)];
#pragma GCC unroll 8
            for (int k = 0; k < F; ++k) {
#pragma GCC unroll 8
                for (int v = 0; v < kVectors; ++v) {
                    acc[k][v] = _mm_setzero_pd();
                }
            }
            for (int m = 0; m < kTaps; ++m) {
                __m128d xv[static_cast<std::size_t>(kVectors)];
#pragma GCC unroll 8
                for (int v = 0; v < kVectors; ++v) {
                    xv[v] = _mm_loadu_pd(x + i + 2 * v - m);
                }
#pragma GCC unroll 8
                for (int k = 0; k < F; ++k) {
                    const __m128d h =
                        _mm_set1_pd(kOversamplingFir[static_cast<std::size_t>(k + F * m)]);
#pragma GCC unroll 8
                    for (int v = 0; v < kVectors; ++v) {
                        acc[k][v] = _mm_add_pd(acc[k][v], _mm_mul_pd(xv[v], h));
                    }
                }
            }
#pragma GCC unroll 8
            for (int k = 0; k < F; ++k) {
#pragma GCC unroll 8
                for (int v = 0; v < kVectors; ++v) {
                    double lanes[2];
                    _mm_storeu_pd(lanes, _mm_mul_pd(g, acc[k][v]));
                    o[(i + 2 * v) * F + k] = lanes[0];
                    o[(i + 2 * v + 1) * F + k] = lanes[1];
                }
            }
        }
#endif
        for (; i < n; ++i) {
            for (int k = 0; k < F; ++k) {
                o[i * F + k] = gain * phaseSum(x + i, k, F);
            }
        }
    }
}

// Decimation with factor F over passes of at most kChunk outputs.
template <int F>
void decimateChunks(double* ring, int& index, const double* in, int count, double* out) {
    constexpr int kHistory = kOversamplingFirLength / F;
    // phases[r][t] = line[F t + r], where line[64 + u] is raised-rate sample u
    // of the pass and line[63 - m] the one m + 1 samples before it: the
    // samples split by phase, so that neighbouring outputs read neighbouring
    // entries. Output i sums line[64 + F i + F - 1 - j] h[j] for j = 0..63;
    // with j = F q + s that is phases[F - 1 - s][kHistory + i - q], each row
    // kStride long.
    constexpr int kStride = kHistory + kChunk;
    double phases[static_cast<std::size_t>(F * kStride)];
    // Where term j of output 0 sits in phases, counted from its start.
    int offsets[kOversamplingFirLength];
    for (int j = 0; j < kOversamplingFirLength; ++j) {
        offsets[j] = (F - 1 - j % F) * kStride + kHistory - j / F;
    }
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        const double* chunk = in + start * F;
        for (int r = 0; r < F; ++r) {
            for (int t = 0; t < kHistory; ++t) {
                phases[r * kStride + t] =
                    ring[(index + kOversamplingFirLength - 1 - F * t - r) & kOversamplingRingMask];
            }
        }
        for (int t = 0; t < n; ++t) {
#pragma GCC unroll 4
            for (int r = 0; r < F; ++r) {
                phases[r * kStride + kHistory + t] = chunk[F * t + r];
            }
        }
        pushRing(ring, index, chunk, n * F);
        double* o = out + start;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 2 * kSums <= n; i += 2 * kSums) {
            __m128d acc[kSums];
#pragma GCC unroll 8
            for (int v = 0; v < kSums; ++v) {
                acc[v] = _mm_setzero_pd();
            }
            const double* base = phases + i;
            for (int j = 0; j < kOversamplingFirLength; ++j) {
                const double* p = base + offsets[j];
                const __m128d h = _mm_set1_pd(kOversamplingFir[static_cast<std::size_t>(j)]);
#pragma GCC unroll 8
                for (int v = 0; v < kSums; ++v) {
                    acc[v] = _mm_add_pd(acc[v], _mm_mul_pd(_mm_loadu_pd(p + 2 * v), h));
                }
            }
#pragma GCC unroll 8
            for (int v = 0; v < kSums; ++v) {
                _mm_storeu_pd(o + i + 2 * v, acc[v]);
            }
        }
#endif
        for (; i < n; ++i) {
            double acc = 0.0;
            for (int q = 0; q < kHistory; ++q) {
                for (int s = 0; s < F; ++s) {
                    acc += phases[(F - 1 - s) * kStride + kHistory + i - q] *
                           kOversamplingFir[static_cast<std::size_t>(F * q + s)];
                }
            }
            o[i] = acc;
        }
    }
}

}  // namespace

void interpolateBlock(double* ring, int& index, const double* in, int count, int factor,
                      double gain, double* out) {
    switch (factor) {
        case 1:
            interpolateChunks<1>(ring, index, in, count, gain, out);
            return;
        case 2:
            interpolateChunks<2>(ring, index, in, count, gain, out);
            return;
        case 4:
            interpolateChunks<4>(ring, index, in, count, gain, out);
            return;
        default:
            // Not one of the oversampling choices: the one-sample kernel serves.
            for (int i = 0; i < count; ++i) {
                interpolateSample(ring, index, in[i], factor, gain, out + i * factor);
            }
            return;
    }
}

void decimateBlock(double* ring, int& index, const double* in, int count, int factor, double* out) {
    switch (factor) {
        case 1:
            decimateChunks<1>(ring, index, in, count, out);
            return;
        case 2:
            decimateChunks<2>(ring, index, in, count, out);
            return;
        case 4:
            decimateChunks<4>(ring, index, in, count, out);
            return;
        default:
            for (int i = 0; i < count; ++i) {
                out[i] = decimateSample(ring, index, in + i * factor, factor);
            }
            return;
    }
}

}  // namespace flm

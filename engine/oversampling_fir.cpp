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
        h[j] = kHalf[j];
        h[kOversamplingFirLength - 1 - j] = kHalf[j];
    }
    return h;
}

// Inputs per pass of the block kernels; bounds their stack lines.
constexpr int kChunk = 64;
constexpr int kMaxFactor = 4;

// line[63 - m] = the input m samples back, so line[0..63] is oldest first.
void unrollRing(const double* ring, int index, double* line) {
    for (int m = 0; m < kOversamplingFirLength; ++m) {
        line[kOversamplingFirLength - 1 - m] = ring[(index + m) & kOversamplingRingMask];
    }
}

void pushRing(double* ring, int& index, const double* in, int n) {
    for (int i = 0; i < n; ++i) {
        index = (index - 1) & kOversamplingRingMask;
        ring[index] = in[i];
    }
}

// One output of a phase: sum over m of x[-m] h[first + step m], in that order.
inline double phaseSum(const double* x, int first, int step) {
    double acc = 0.0;
    for (int m = 0, j = first; j < kOversamplingFirLength; ++m, j += step) {
        acc += x[-m] * kOversamplingFir[j];
    }
    return acc;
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
            acc += ring[(index + m) & kOversamplingRingMask] * kOversamplingFir[j];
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
        acc += ring[(index + j) & kOversamplingRingMask] * kOversamplingFir[j];
    }
    return acc;
}

void interpolateBlock(double* ring, int& index, const double* in, int count, int factor,
                      double gain, double* out) {
    if (factor < 1 || factor > kMaxFactor || kOversamplingFirLength % factor != 0) {
        // Not one of the oversampling choices: the plain path handles it.
        for (int i = 0; i < count; ++i) {
            interpolateSample(ring, index, in[i], factor, gain, out + i * factor);
        }
        return;
    }
    // line[64 + i] is input i of the pass; the ring supplies what came before.
    double line[kOversamplingFirLength + kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        unrollRing(ring, index, line);
        std::copy(in + start, in + start + n, line + kOversamplingFirLength);
        pushRing(ring, index, in + start, n);
        const double* x = line + kOversamplingFirLength;
        double* o = out + start * factor;
        int i = 0;
#if defined(__SSE2__)
        // Two lanes are two neighbouring outputs of one phase; each lane keeps
        // the scalar order of multiplies and adds.
        const __m128d g = _mm_set1_pd(gain);
        for (; i + 4 <= n; i += 4) {
            for (int k = 0; k < factor; ++k) {
                __m128d acc0 = _mm_setzero_pd();
                __m128d acc1 = _mm_setzero_pd();
                for (int m = 0, j = k; j < kOversamplingFirLength; ++m, j += factor) {
                    const __m128d h = _mm_set1_pd(kOversamplingFir[j]);
                    acc0 = _mm_add_pd(acc0, _mm_mul_pd(_mm_loadu_pd(x + i - m), h));
                    acc1 = _mm_add_pd(acc1, _mm_mul_pd(_mm_loadu_pd(x + i + 2 - m), h));
                }
                double lanes[4];
                _mm_storeu_pd(lanes, _mm_mul_pd(g, acc0));
                _mm_storeu_pd(lanes + 2, _mm_mul_pd(g, acc1));
                for (int l = 0; l < 4; ++l) {
                    o[(i + l) * factor + k] = lanes[l];
                }
            }
        }
#endif
        for (; i < n; ++i) {
            for (int k = 0; k < factor; ++k) {
                o[i * factor + k] = gain * phaseSum(x + i, k, factor);
            }
        }
    }
}

void decimateBlock(double* ring, int& index, const double* in, int count, int factor, double* out) {
    if (factor < 1 || factor > kMaxFactor || kOversamplingFirLength % factor != 0) {
        for (int i = 0; i < count; ++i) {
            out[i] = decimateSample(ring, index, in + i * factor, factor);
        }
        return;
    }
    const int history = kOversamplingFirLength / factor;
    double line[kOversamplingFirLength + kChunk * kMaxFactor];
    // phases[r][t] = line[factor t + r]: the raised-rate samples split by
    // phase, so that neighbouring outputs read neighbouring entries.
    double phases[kMaxFactor][kOversamplingFirLength + kChunk];
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        const double* chunk = in + start * factor;
        unrollRing(ring, index, line);
        std::copy(chunk, chunk + n * factor, line + kOversamplingFirLength);
        pushRing(ring, index, chunk, n * factor);
        for (int r = 0; r < factor; ++r) {
            for (int t = 0; t < history + n; ++t) {
                phases[r][t] = line[factor * t + r];
            }
        }
        // Output i sums line[64 + factor i + factor - 1 - j] h[j] for j = 0..63;
        // with j = factor q + s that entry is phases[factor - 1 - s][history + i - q].
        double* o = out + start;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4) {
            __m128d acc0 = _mm_setzero_pd();
            __m128d acc1 = _mm_setzero_pd();
            for (int q = 0, j = 0; q < history; ++q) {
                for (int s = 0; s < factor; ++s, ++j) {
                    const double* p = phases[factor - 1 - s] + history + i - q;
                    const __m128d h = _mm_set1_pd(kOversamplingFir[j]);
                    acc0 = _mm_add_pd(acc0, _mm_mul_pd(_mm_loadu_pd(p), h));
                    acc1 = _mm_add_pd(acc1, _mm_mul_pd(_mm_loadu_pd(p + 2), h));
                }
            }
            _mm_storeu_pd(o + i, acc0);
            _mm_storeu_pd(o + i + 2, acc1);
        }
#endif
        for (; i < n; ++i) {
            double acc = 0.0;
            for (int q = 0, j = 0; q < history; ++q) {
                for (int s = 0; s < factor; ++s, ++j) {
                    acc += phases[factor - 1 - s][history + i - q] * kOversamplingFir[j];
                }
            }
            o[i] = acc;
        }
    }
}

}  // namespace flm

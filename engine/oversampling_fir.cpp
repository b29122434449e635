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

namespace {

#if defined(__SSE2__)
// Vectors of two neighbouring outputs kept per pass: enough independent sums
// to hide the adder's latency. Each lane keeps the scalar order of
// multiplies and adds, so the bits are those of the one-sample kernels.
constexpr int kSums = 8;

// Outputs i .. i + 2 kSums / F - 1 of every phase k at once.
template <int F>
void interpolateStep(const double* x, int i, double gain, double* o) {
    constexpr int kVectors = kSums / F;
    __m128d acc[F][kVectors];
    for (int k = 0; k < F; ++k) {
        for (int v = 0; v < kVectors; ++v) {
            acc[k][v] = _mm_setzero_pd();
        }
    }
    for (int m = 0; m < kOversamplingFirLength / F; ++m) {
        __m128d in[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            in[v] = _mm_loadu_pd(x + i + 2 * v - m);
        }
        for (int k = 0; k < F; ++k) {
            const __m128d h = _mm_set1_pd(kOversamplingFir[k + F * m]);
            for (int v = 0; v < kVectors; ++v) {
                acc[k][v] = _mm_add_pd(acc[k][v], _mm_mul_pd(in[v], h));
            }
        }
    }
    const __m128d g = _mm_set1_pd(gain);
    for (int k = 0; k < F; ++k) {
        for (int v = 0; v < kVectors; ++v) {
            double lanes[2];
            _mm_storeu_pd(lanes, _mm_mul_pd(g, acc[k][v]));
            o[(i + 2 * v) * F + k] = lanes[0];
            o[(i + 2 * v + 1) * F + k] = lanes[1];
        }
    }
}

// Outputs i .. i + 2 kSums - 1; phases as in decimateBlock.
template <int F>
void decimateStep(const double (*phases)[kOversamplingFirLength + kChunk], int i, double* o) {
    constexpr int kHistory = kOversamplingFirLength / F;
    __m128d acc[kSums];
    for (int v = 0; v < kSums; ++v) {
        acc[v] = _mm_setzero_pd();
    }
    for (int q = 0, j = 0; q < kHistory; ++q) {
        for (int s = 0; s < F; ++s, ++j) {
            const double* p = phases[F - 1 - s] + kHistory + i - q;
            const __m128d h = _mm_set1_pd(kOversamplingFir[j]);
            for (int v = 0; v < kSums; ++v) {
                acc[v] = _mm_add_pd(acc[v], _mm_mul_pd(_mm_loadu_pd(p + 2 * v), h));
            }
        }
    }
    for (int v = 0; v < kSums; ++v) {
        _mm_storeu_pd(o + i + 2 * v, acc[v]);
    }
}
#endif

// Vector outputs of a chunk of n inputs; returns how many were written.
int interpolateVectors(const double* x, int n, int factor, double gain, double* o) {
    int i = 0;
#if defined(__SSE2__)
    const int step = 2 * kSums / factor;
    for (; i + step <= n; i += step) {
        switch (factor) {
            case 1:
                interpolateStep<1>(x, i, gain, o);
                break;
            case 2:
                interpolateStep<2>(x, i, gain, o);
                break;
            default:
                interpolateStep<4>(x, i, gain, o);
                break;
        }
    }
#else
    (void)x;
    (void)n;
    (void)factor;
    (void)gain;
    (void)o;
#endif
    return i;
}

int decimateVectors(const double (*phases)[kOversamplingFirLength + kChunk], int n, int factor,
                    double* o) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 2 * kSums <= n; i += 2 * kSums) {
        switch (factor) {
            case 1:
                decimateStep<1>(phases, i, o);
                break;
            case 2:
                decimateStep<2>(phases, i, o);
                break;
            default:
                decimateStep<4>(phases, i, o);
                break;
        }
    }
#else
    (void)phases;
    (void)n;
    (void)factor;
    (void)o;
#endif
    return i;
}

// The oversampling choices; any other factor takes the one-sample kernels.
bool blockFactor(int factor) {
    return factor == 1 || factor == 2 || factor == kMaxFactor;
}

}  // namespace

void interpolateBlock(double* ring, int& index, const double* in, int count, int factor,
                      double gain, double* out) {
    if (!blockFactor(factor)) {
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
        for (int i = interpolateVectors(x, n, factor, gain, o); i < n; ++i) {
            for (int k = 0; k < factor; ++k) {
                o[i * factor + k] = gain * phaseSum(x + i, k, factor);
            }
        }
    }
}

void decimateBlock(double* ring, int& index, const double* in, int count, int factor, double* out) {
    if (!blockFactor(factor)) {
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
        for (int i = decimateVectors(phases, n, factor, o); i < n; ++i) {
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

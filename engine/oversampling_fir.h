// The 64-tap linear-phase low-pass shared by the amp channel's interpolator
// and decimator, and the two polyphase kernels that run it on 64-entry rings.
#pragma once

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace flm {

constexpr int kOversamplingFirLength = 64;
constexpr int kOversamplingRingMask = kOversamplingFirLength - 1;

// h[0..63], symmetric (h[63 - j] = h[j]), summing to 1.
extern const std::array<double, kOversamplingFirLength> kOversamplingFir;
// Each h[j] twice, at 2 j and 2 j + 1: the FIR as ready-made vector operands.
alignas(16) extern const std::array<double, 2 * kOversamplingFirLength> kOversamplingFirPairs;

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

// interpolateBlock of count inputs of block, stage.step(x) on each of the
// factor * count raised-rate samples in order, then decimateBlock back into
// block: the same bits and ring states as those three passes, in one pass over
// the block. The FIR sums do not depend on the stage's recursion, so computed
// between its steps they fill the time the stage waits on its own results.
// Factors 2 and 4 (those the oversampling choices use with a stage worth
// hiding). Stage is a small copyable object holding its state by value; it is
// run as a local copy (in registers) and assigned back at the end.
template <int F, typename Stage>
void oversampleThrough(double* interpolationRing, int& interpolationIndex, double gain,
                       double* decimationRing, int& decimationIndex, double* block, int count,
                       Stage& stage);

// Implementation.

namespace oversampling_detail {

// Pushes n samples as n one-sample pushes would; only the last 64 stay.
inline void pushRing(double* ring, int& index, const double* in, int n) {
    for (int i = std::max(0, n - kOversamplingFirLength); i < n; ++i) {
        ring[(index - 1 - i) & kOversamplingRingMask] = in[i];
    }
    index = (index - n) & kOversamplingRingMask;
}

// Two neighbouring sums side by side, each lane with its own scalar order of
// multiplies and adds.
#if defined(__SSE2__)
using Lanes = __m128d;
inline Lanes lanesZero() {
    return _mm_setzero_pd();
}
inline Lanes lanesLoad(const double* p) {
    return _mm_loadu_pd(p);
}
// Both lanes h[j].
inline Lanes lanesTap(int j) {
    return _mm_load_pd(kOversamplingFirPairs.data() + 2 * static_cast<std::size_t>(j));
}
inline Lanes lanesMulAdd(Lanes acc, Lanes x, Lanes h) {
    return _mm_add_pd(acc, _mm_mul_pd(x, h));
}
inline Lanes lanesScale(double g, Lanes v) {
    return _mm_mul_pd(_mm_set1_pd(g), v);
}
inline void lanesStore(double* p, Lanes v) {
    _mm_storeu_pd(p, v);
}
inline void lanesSplit(Lanes v, double* first, double* second) {
    _mm_storel_pd(first, v);
    _mm_storeh_pd(second, v);
}
#else
struct Lanes {
    double a, b;
};
inline Lanes lanesZero() {
    return {0.0, 0.0};
}
inline Lanes lanesLoad(const double* p) {
    return {p[0], p[1]};
}
inline Lanes lanesTap(int j) {
    const double h = kOversamplingFir[static_cast<std::size_t>(j)];
    return {h, h};
}
inline Lanes lanesMulAdd(Lanes acc, Lanes x, Lanes h) {
    return {acc.a + x.a * h.a, acc.b + x.b * h.b};
}
inline Lanes lanesScale(double g, Lanes v) {
    return {g * v.a, g * v.b};
}
inline void lanesStore(double* p, Lanes v) {
    p[0] = v.a;
    p[1] = v.b;
}
inline void lanesSplit(Lanes v, double* first, double* second) {
    *first = v.a;
    *second = v.b;
}
#endif

// Pairs of decimator outputs in flight at once: each gets a quarter of its
// 64 terms per pair of inputs, so that four short sums run side by side.
constexpr int kPairsInFlight = 4;
constexpr int kTermsPerPass = kOversamplingFirLength / kPairsInFlight;

}  // namespace oversampling_detail

template <int F, typename Stage>
void oversampleThrough(double* interpolationRing, int& interpolationIndex, double gain,
                       double* decimationRing, int& decimationIndex, double* block, int count,
                       Stage& stage) {
    static_assert(F == 2 || F == 4, "factors 2 and 4");
    Stage run = stage;
    namespace d = oversampling_detail;
    constexpr int kPass = 128;  // inputs per pass; bounds the stack lines
    constexpr int kTaps = kOversamplingFirLength / F;
    constexpr int kHistory = kTaps;
    constexpr int kSteps = 2 * F;  // stage steps per pair of inputs
    constexpr int kTermsPerStep = d::kTermsPerPass / kSteps;
    // line[kTaps + i] is input i of the pass, line[kTaps - 1 - m] the input
    // m + 1 samples before it; the inputs are copied first, so that outputs
    // can be written over them. Two zeros follow the last input: the pair
    // after the last is interpolated like the others and never used.
    double line[static_cast<std::size_t>(kTaps + kPass + 2)];
    // phases[r kStride + kHistory + t] is phase r of input t of the pass,
    // phases[r kStride + t] for t < kHistory the samples before it, from the
    // decimation ring: neighbouring outputs read neighbouring entries. The
    // pairs before the first of a pass are summed from what lies before their
    // rows (zeros in front of the first) and never stored.
    constexpr int kStride = kHistory + kPass;
    constexpr int kFront = 2 * d::kPairsInFlight;
    double store[static_cast<std::size_t>(kFront + F * kStride)] = {};
    double* const phases = store + kFront;
    for (int start = 0; start < count; start += kPass) {
        const int n = std::min(kPass, count - start);
        for (int m = 0; m < kTaps; ++m) {
            line[kTaps - 1 - m] =
                interpolationRing[(interpolationIndex + m) & kOversamplingRingMask];
        }
        std::copy(block + start, block + start + n, line + kTaps);
        line[kTaps + n] = 0.0;
        line[kTaps + n + 1] = 0.0;
        d::pushRing(interpolationRing, interpolationIndex, block + start, n);
        for (int r = 0; r < F; ++r) {
            for (int t = 0; t < kHistory; ++t) {
                phases[r * kStride + t] =
                    decimationRing[(decimationIndex + kOversamplingFirLength - 1 - F * t - r) &
                                   kOversamplingRingMask];
            }
        }
        const double* x = line + kTaps;
        double* out = block + start;
        const int pairs = n / 2;

        // raised[k] and raised[F + k]: phase k of the pair's two inputs.
        double raised[static_cast<std::size_t>(kSteps)];
        {
            d::Lanes acc[static_cast<std::size_t>(F)];
            for (int k = 0; k < F; ++k) {
                acc[k] = d::lanesZero();
            }
            for (int m = 0; m < kTaps; ++m) {
                const d::Lanes xv = d::lanesLoad(x - m);
                for (int k = 0; k < F; ++k) {
                    acc[k] = d::lanesMulAdd(acc[k], xv, d::lanesTap(k + F * m));
                }
            }
            for (int k = 0; k < F; ++k) {
                d::lanesSplit(d::lanesScale(gain, acc[k]), raised + k, raised + F + k);
            }
        }
        // dec[q]: outputs 2 (p - 1 - q) and the next, with q quarters summed.
        d::Lanes dec[d::kPairsInFlight];
        for (int q = 0; q < d::kPairsInFlight; ++q) {
            dec[q] = d::lanesZero();
        }
        double next[static_cast<std::size_t>(kSteps)];
        for (int p = 0; p < pairs; ++p) {
            {
                // The next pair's inputs, ready before this pair's steps end.
                d::Lanes acc[static_cast<std::size_t>(F)];
#pragma GCC unroll 4
                for (int k = 0; k < F; ++k) {
                    acc[k] = d::lanesZero();
                }
                const double* nextX = x + 2 * p + 2;
#pragma GCC unroll 32
                for (int m = 0; m < kTaps; ++m) {
                    const d::Lanes xv = d::lanesLoad(nextX - m);
#pragma GCC unroll 4
                    for (int k = 0; k < F; ++k) {
                        acc[k] = d::lanesMulAdd(acc[k], xv, d::lanesTap(k + F * m));
                    }
                }
#pragma GCC unroll 4
                for (int k = 0; k < F; ++k) {
                    d::lanesSplit(d::lanesScale(gain, acc[k]), next + k, next + F + k);
                }
            }
            const double* older = phases + kHistory + 2 * p;
#pragma GCC unroll 8
            for (int s = 0; s < kSteps; ++s) {
                phases[(s % F) * kStride + kHistory + 2 * p + s / F] = run.step(raised[s]);
#pragma GCC unroll 4
                for (int q = 0; q < d::kPairsInFlight; ++q) {
#pragma GCC unroll 8
                    for (int jj = 0; jj < kTermsPerStep; ++jj) {
                        const int j = q * d::kTermsPerPass + s * kTermsPerStep + jj;
                        const double* at = older - 2 * (1 + q) + (F - 1 - j % F) * kStride - j / F;
                        dec[q] = d::lanesMulAdd(dec[q], d::lanesLoad(at), d::lanesTap(j));
                    }
                }
            }
            if (p >= d::kPairsInFlight) {
                d::lanesStore(out + 2 * (p - d::kPairsInFlight), dec[d::kPairsInFlight - 1]);
            }
            for (int q = d::kPairsInFlight - 1; q > 0; --q) {
                dec[q] = dec[q - 1];
            }
            dec[0] = d::lanesZero();
#pragma GCC unroll 8
            for (int s = 0; s < kSteps; ++s) {
                raised[s] = next[s];
            }
        }
        // The pairs still in flight, each from the quarter it has reached.
        for (int q = 0; q < d::kPairsInFlight; ++q) {
            const int p = pairs - 1 - q;
            if (p < 0) {
                break;
            }
            d::Lanes acc = dec[q];
            const double* at = phases + kHistory + 2 * p;
            for (int j = q * d::kTermsPerPass; j < kOversamplingFirLength; ++j) {
                acc = d::lanesMulAdd(acc, d::lanesLoad(at + (F - 1 - j % F) * kStride - j / F),
                                     d::lanesTap(j));
            }
            d::lanesStore(out + 2 * p, acc);
        }
        if (n % 2 != 0) {
            // The odd input left over: the first lane of the last pair.
            const int i = n - 1;
            for (int k = 0; k < F; ++k) {
                phases[k * kStride + kHistory + i] = run.step(raised[k]);
            }
            double acc = 0.0;
            for (int j = 0; j < kOversamplingFirLength; ++j) {
                acc += phases[(F - 1 - j % F) * kStride + kHistory + i - j / F] *
                       kOversamplingFir[static_cast<std::size_t>(j)];
            }
            out[i] = acc;
        }
        // The decimation ring as n F one-sample pushes leave it.
        const int raisedCount = n * F;
        for (int u = std::max(0, raisedCount - kOversamplingFirLength); u < raisedCount; ++u) {
            decimationRing[(decimationIndex - 1 - u) & kOversamplingRingMask] =
                phases[(u % F) * kStride + kHistory + u / F];
        }
        decimationIndex = (decimationIndex - raisedCount) & kOversamplingRingMask;
    }
    stage = run;
}

}  // namespace flm

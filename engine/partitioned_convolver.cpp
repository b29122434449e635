#include "engine/partitioned_convolver.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace flm {

const ConvolverPartition kConvolverPartitions[kConvolverPartitionRows] = {
    {1, 1, 1},         {2, 2, 2},         {4, 4, 4},       {8, 8, 8},       {16, 16, 16},
    {32, 8, 32},       {64, 16, 64},      {128, 16, 128},  {256, 16, 64},   {512, 16, 64},
    {1024, 16, 128},   {2048, 32, 256},   {4096, 32, 512}, {8192, 32, 512}, {16384, 64, 1024},
    {32768, 64, 1024}, {65536, 64, 2048},
};

namespace {

double tapAt(const double* response, int n, int i) {
    return i < n ? response[i] : 0.0;
}

}  // namespace

PartitionedConvolver::PartitionedConvolver() {
    for (int i = 0; i <= kMaxPartitions; ++i) {
        small_.ring[i] = small_.frames[i];
        large_.ring[i] = large_.frames[i];
    }
    const double unit[8] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    loadImpulse(unit, 8);
}

void PartitionedConvolver::loadImpulse(const double* response, int length) {
    const int n = std::min(length, kMaxLength);
    int row = 0;
    if (n > 1) {
        row = 1;
        while (kConvolverPartitions[row].tableLength < n) {
            ++row;
        }
    }
    const ConvolverPartition& part = kConvolverPartitions[row];
    const int s = part.smallSize;
    const int l = part.largeSize;

    headSize_ = s;
    headMask_ = s - 1;
    headPosition_ = 0;
    std::fill(headRing_, headRing_ + 2 * kMaxSmallSize, 0.0);
    std::fill(headTaps_, headTaps_ + kMaxSmallSize, 0.0);
    for (int k = 0; k < s; ++k) {
        headTaps_[s - 1 - k] = tapAt(response, n, k);
    }

    small_.load(response, n, s, s, l / s - 1, fft_);
    large_.load(response, n, l, l, part.tableLength / l - 1, fft_);
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::load(const double* response, int n, int first,
                                               int partSize, int partCount, RealFft& fft) {
    size = partSize;
    count = partCount;
    mask = partSize - 1;
    length = 2 * partSize;
    position = 0;
    upperPosition = partSize;
    for (int i = 0; i <= kMaxPartitions; ++i) {
        ring[i] = frames[i];
    }
    if (count <= 0) {
        return;
    }
    // Only the part of the storage this row uses is ever read.
    for (int i = 0; i <= count; ++i) {
        std::fill(frames[i], frames[i] + length, 0.0);
    }
    std::fill(accumulator, accumulator + length, 0.0);
    // Scaling by 2/(2 size) folds the inverse transform's factor of size into
    // the stored spectra.
    const double scale = 2.0 / length;
    int cursor = first;
    for (int j = 0; j < count; ++j, cursor += size) {
        double* slot = spectra[j];
        std::fill(slot, slot + size, 0.0);
        for (int k = 0; k < size; ++k) {
            slot[size + k] = tapAt(response, n, cursor + k) * scale;
        }
        fft.forward(slot, length);
    }
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::rebuildPair(int a, int b) {
    accumulator[a] = 0.0;
    accumulator[b] = 0.0;
#if defined(__SSE2__)
    if (b == a + 1) {
        // (re, im) in one vector: re += h[a] x[a] + -(h[b] x[b]) is the scalar
        // re += h[a] x[a] - h[b] x[b] to the bit, and im keeps its own order.
        const __m128d negateRe = _mm_set_pd(0.0, -0.0);
        __m128d acc = _mm_setzero_pd();
        for (int j = 1; j < count; ++j) {
            const __m128d h = _mm_loadu_pd(spectra[j] + a);
            const __m128d x = _mm_loadu_pd(ring[j + 1] + a);
            const __m128d p = _mm_mul_pd(_mm_unpacklo_pd(h, h), x);
            const __m128d q = _mm_mul_pd(_mm_unpackhi_pd(h, h), _mm_shuffle_pd(x, x, 1));
            acc = _mm_add_pd(acc, _mm_add_pd(p, _mm_xor_pd(q, negateRe)));
        }
        _mm_storeu_pd(accumulator + a, acc);
        return;
    }
#endif
    double re = 0.0;
    double im = 0.0;
    for (int j = 1; j < count; ++j) {
        const double* h = spectra[j];
        const double* x = ring[j + 1];
        re += h[a] * x[a] - h[b] * x[b];
        im += h[a] * x[b] + h[b] * x[a];
    }
    accumulator[a] = re;
    accumulator[b] = im;
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::rebuildTwoPairs(int a, int c) {
#if defined(__SSE2__)
    accumulator[a] = 0.0;
    accumulator[a + 1] = 0.0;
    accumulator[c] = 0.0;
    accumulator[c + 1] = 0.0;
    // As in rebuildPair, for two bins whose sums run side by side.
    const __m128d negateRe = _mm_set_pd(0.0, -0.0);
    __m128d accA = _mm_setzero_pd();
    __m128d accC = _mm_setzero_pd();
    for (int j = 1; j < count; ++j) {
        const double* h = spectra[j];
        const double* x = ring[j + 1];
        const __m128d hA = _mm_loadu_pd(h + a);
        const __m128d xA = _mm_loadu_pd(x + a);
        const __m128d hC = _mm_loadu_pd(h + c);
        const __m128d xC = _mm_loadu_pd(x + c);
        const __m128d pA = _mm_mul_pd(_mm_unpacklo_pd(hA, hA), xA);
        const __m128d qA = _mm_mul_pd(_mm_unpackhi_pd(hA, hA), _mm_shuffle_pd(xA, xA, 1));
        const __m128d pC = _mm_mul_pd(_mm_unpacklo_pd(hC, hC), xC);
        const __m128d qC = _mm_mul_pd(_mm_unpackhi_pd(hC, hC), _mm_shuffle_pd(xC, xC, 1));
        accA = _mm_add_pd(accA, _mm_add_pd(pA, _mm_xor_pd(qA, negateRe)));
        accC = _mm_add_pd(accC, _mm_add_pd(pC, _mm_xor_pd(qC, negateRe)));
    }
    _mm_storeu_pd(accumulator + a, accA);
    _mm_storeu_pd(accumulator + c, accC);
#else
    rebuildPair(a, a + 1);
    rebuildPair(c, c + 1);
#endif
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::endBlock(RealFft& fft) {
    double* frame = ring[1];
    fft.forward(frame, length);
    const double* h = spectra[0];
    accumulator[0] += h[0] * frame[0];
    accumulator[1] += h[1] * frame[1];
    for (int a = 2; a < length; a += 2) {
        const int b = a + 1;
        accumulator[a] += h[a] * frame[a] - h[b] * frame[b];
        accumulator[b] += h[a] * frame[b] + h[b] * frame[a];
    }
    fft.inverse(accumulator, length);
    double* oldest = ring[count];
    for (int k = count; k > 0; --k) {
        ring[k] = ring[k - 1];
    }
    ring[0] = oldest;
}

template <int MaxSize>
double PartitionedConvolver::Tier<MaxSize>::step(double x, RealFft& fft) {
    const int p = position;
    ring[0][p] = x;
    ring[1][upperPosition] = x;
    const double y = accumulator[p];
    if ((p & 1) != 0) {
        // Both values of the pair (p - 1, p) have been heard by now.
        if (p == 1) {
            // DC and Nyquist bins are real.
            double dc = 0.0;
            double nyquist = 0.0;
            for (int j = 1; j < count; ++j) {
                dc += spectra[j][0] * ring[j + 1][0];
                nyquist += spectra[j][1] * ring[j + 1][1];
            }
            accumulator[0] = dc;
            accumulator[1] = nyquist;
            rebuildPair(upperPosition - 1, upperPosition);
        } else {
            rebuildTwoPairs(p - 1, upperPosition - 1);
        }
    }
    position = (p + 1) & mask;
    upperPosition = size + position;
    if (position == 0) {
        endBlock(fft);
    }
    return y;
}

namespace {

constexpr int kHeadChunk = 64;

// head[i] = sum over k of taps[k] line[i + k], k = 0 .. s - 1 in order, for
// i < n: the time-domain head of n outputs whose newest s inputs, oldest
// first, start at line + i.
void headSums(const double* taps, int s, const double* line, int n, double* head) {
    int i = 0;
#if defined(__SSE2__)
    // Sixteen outputs at a time, two per vector lane pair; each lane keeps
    // the one-output order of multiplies and adds.
    for (; i + 16 <= n; i += 16) {
        __m128d acc[8];
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v) {
            acc[v] = _mm_setzero_pd();
        }
        for (int k = 0; k < s; ++k) {
            const __m128d h = _mm_set1_pd(taps[k]);
            const double* x = line + i + k;
#pragma GCC unroll 8
            for (int v = 0; v < 8; ++v) {
                acc[v] = _mm_add_pd(acc[v], _mm_mul_pd(h, _mm_loadu_pd(x + 2 * v)));
            }
        }
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v) {
            _mm_storeu_pd(head + i + 2 * v, acc[v]);
        }
    }
#endif
    for (; i < n; ++i) {
        double y = 0.0;
        for (int k = 0; k < s; ++k) {
            y += taps[k] * line[i + k];
        }
        head[i] = y;
    }
}

}  // namespace

void PartitionedConvolver::processMono(const double* in, double* out, int count) {
    const int s = headSize_;
    // line[0 .. s - 2] holds the s - 1 inputs before the chunk, then the chunk.
    double line[kMaxSmallSize - 1 + kHeadChunk];
    double head[kHeadChunk];
    for (int start = 0; start < count; start += kHeadChunk) {
        const int n = std::min(kHeadChunk, count - start);
        // Before input x is stored at h, the ring's h + 1 ... h + s - 1 hold
        // the s - 1 inputs before it, oldest first.
        std::copy(headRing_ + headPosition_ + 1, headRing_ + headPosition_ + s, line);
        std::copy(in + start, in + start + n, line + s - 1);
        headSums(headTaps_, s, line, n, head);
        for (int j = 0; j < n; ++j) {
            const int i = start + j;
            const double x = in[i];
            const int h = headPosition_;
            headRing_[h] = x;
            headRing_[h + s] = x;
            double y = head[j];
            headPosition_ = (h + 1) & headMask_;
            if (small_.count > 0) {
                y += small_.step(x, fft_);
            }
            if (large_.count > 0) {
                y += large_.step(x, fft_);
            }
            out[i] = y;
        }
    }
}

void PartitionedConvolver::process(const double* in, double* outLeft, double* outRight, int count) {
    processMono(in, outLeft, count);
    std::copy(outLeft, outLeft + std::max(count, 0), outRight);
}

}  // namespace flm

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
    rebuilt = 0;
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

namespace {

// acc[a] += h[a] x[a] - h[a + 1] x[a + 1] and
// acc[a + 1] += h[a] x[a + 1] + h[a + 1] x[a] for the pairs from begin to end:
// the complex product of partition spectrum and input spectrum.
void accumulatePairs(double* acc, const double* h, const double* x, int begin, int end) {
    int a = begin;
#if defined(__SSE2__)
    // Lane 0 the real part, lane 1 the imaginary part; adding the negated
    // product is the scalar subtraction to the bit.
    const __m128d negateRe = _mm_set_pd(0.0, -0.0);
    for (; a < end; a += 2) {
        const __m128d hv = _mm_loadu_pd(h + a);
        const __m128d xv = _mm_loadu_pd(x + a);
        const __m128d p = _mm_mul_pd(_mm_unpacklo_pd(hv, hv), xv);
        const __m128d q = _mm_mul_pd(_mm_unpackhi_pd(hv, hv), _mm_shuffle_pd(xv, xv, 1));
        _mm_storeu_pd(acc + a,
                      _mm_add_pd(_mm_loadu_pd(acc + a), _mm_add_pd(p, _mm_xor_pd(q, negateRe))));
    }
#endif
    for (; a < end; a += 2) {
        const int b = a + 1;
        acc[a] += h[a] * x[a] - h[b] * x[b];
        acc[b] += h[a] * x[b] + h[b] * x[a];
    }
}

}  // namespace

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::rebuildUpTo(int end) {
    const int begin = rebuilt;
    if (size < 2 || begin >= end) {
        return;
    }
    rebuilt = end;
    int lowerBegin = begin;
    if (begin == 0) {
        // DC and Nyquist bins are real.
        double dc = 0.0;
        double nyquist = 0.0;
        for (int j = 1; j < count; ++j) {
            dc += spectra[j][0] * ring[j + 1][0];
            nyquist += spectra[j][1] * ring[j + 1][1];
        }
        accumulator[0] = dc;
        accumulator[1] = nyquist;
        lowerBegin = 2;
    }
    // The bins of a stretch are independent, so each partition is added to
    // all of them in turn; every bin still sums its partitions in order.
    std::fill(accumulator + lowerBegin, accumulator + end, 0.0);
    std::fill(accumulator + size + begin, accumulator + size + end, 0.0);
    for (int j = 1; j < count; ++j) {
        accumulatePairs(accumulator, spectra[j], ring[j + 1], lowerBegin, end);
        accumulatePairs(accumulator, spectra[j], ring[j + 1], size + begin, size + end);
    }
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
    position = (p + 1) & mask;
    upperPosition = size + position;
    if (position == 0) {
        rebuildUpTo(size);
        rebuilt = 0;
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
    // Pairs heard in full are rebuilt now, all at once, so the work stays in
    // proportion to the samples of the call.
    if (small_.count > 0) {
        small_.rebuildUpTo(small_.position & ~1);
    }
    if (large_.count > 0) {
        large_.rebuildUpTo(large_.position & ~1);
    }
}

void PartitionedConvolver::process(const double* in, double* outLeft, double* outRight, int count) {
    processMono(in, outLeft, count);
    std::copy(outLeft, outLeft + std::max(count, 0), outRight);
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::clearHistory() {
    position = 0;
    upperPosition = size;
    rebuilt = 0;
    for (int i = 0; i <= kMaxPartitions; ++i) {
        ring[i] = frames[i];
        std::fill(frames[i], frames[i] + kFrame, 0.0);
    }
    std::fill(accumulator, accumulator + kFrame, 0.0);
}

void PartitionedConvolver::clearHistory() {
    headPosition_ = 0;
    std::fill(headRing_, headRing_ + 2 * kMaxSmallSize, 0.0);
    small_.clearHistory();
    large_.clearHistory();
}

}  // namespace flm

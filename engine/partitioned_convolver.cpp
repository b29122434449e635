#include "engine/partitioned_convolver.h"

#include <algorithm>

#include "engine/cpu_features.h"

#if defined(__SSE2__)
#include <immintrin.h>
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

// The same loops at two vector widths. Every output keeps the one-value order
// of its multiplies and adds, so both sets give the same bits as the scalar
// loops they stand for.
//
// sumProducts: for the bin pairs a from begin to end (even), the sum over the
// parts j in order of the complex products (h_j[a] + i h_j[a + 1]) (x_j[a] +
// i x_j[a + 1]), starting from 0 or, when accumulating, from acc[a]:
// acc[a] += h[a] x[a] - h[a + 1] x[a + 1] and
// acc[a + 1] += h[a] x[a + 1] + h[a + 1] x[a]. The real bins 0 and n/2 go
// through the same formula: their imaginary parts are zero, so the formula
// gives the real product to the bit.
using SumProducts = void (*)(double* acc, const double* const* h, double* const* x, int parts,
                             int begin, int end, bool accumulate);
// headSums: head[i] = sum over k of taps[k] line[i + k], k = 0 .. s - 1 in
// order, for i < n.
using HeadSums = void (*)(const double* taps, int s, const double* line, int n, double* head);

// Inlined into each vector kernel, so that its tail is compiled for the
// kernel's instruction set.
__attribute__((always_inline)) inline void sumProductsScalar(double* acc, const double* const* h,
                                                             double* const* x, int parts, int a,
                                                             int end, bool accumulate) {
    for (; a < end; a += 2) {
        const int b = a + 1;
        double re = accumulate ? acc[a] : 0.0;
        double im = accumulate ? acc[b] : 0.0;
        for (int j = 0; j < parts; ++j) {
            const double* hj = h[j];
            const double* xj = x[j];
            re += hj[a] * xj[a] - hj[b] * xj[b];
            im += hj[a] * xj[b] + hj[b] * xj[a];
        }
        acc[a] = re;
        acc[b] = im;
    }
}

__attribute__((always_inline)) inline void headSumsScalar(const double* taps, int s,
                                                          const double* line, int i, int n,
                                                          double* head) {
    for (; i < n; ++i) {
        double y = 0.0;
        for (int k = 0; k < s; ++k) {
            y += taps[k] * line[i + k];
        }
        head[i] = y;
    }
}

#if defined(__SSE2__)

// Lane 0 the real part, lane 1 the imaginary part; adding the negated product
// is the scalar subtraction to the bit.
inline __m128d complexProduct(const double* h, const double* x) {
    const __m128d negateRe = _mm_set_pd(0.0, -0.0);
    const __m128d hv = _mm_load_pd(h);
    const __m128d xv = _mm_load_pd(x);
    const __m128d p = _mm_mul_pd(_mm_unpacklo_pd(hv, hv), xv);
    const __m128d q = _mm_mul_pd(_mm_unpackhi_pd(hv, hv), _mm_shuffle_pd(xv, xv, 1));
    return _mm_add_pd(p, _mm_xor_pd(q, negateRe));
}

void sumProductsSse2(double* acc, const double* const* h, double* const* x, int parts, int begin,
                     int end, bool accumulate) {
    int a = begin;
    // Four bins at a time keep four independent sums in flight.
    for (; a + 8 <= end; a += 8) {
        __m128d s[4];
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            s[v] = accumulate ? _mm_load_pd(acc + a + 2 * v) : _mm_setzero_pd();
        }
        for (int j = 0; j < parts; ++j) {
            const double* hj = h[j] + a;
            const double* xj = x[j] + a;
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v) {
                s[v] = _mm_add_pd(s[v], complexProduct(hj + 2 * v, xj + 2 * v));
            }
        }
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            _mm_store_pd(acc + a + 2 * v, s[v]);
        }
    }
    for (; a < end; a += 2) {
        __m128d s = accumulate ? _mm_load_pd(acc + a) : _mm_setzero_pd();
        for (int j = 0; j < parts; ++j) {
            s = _mm_add_pd(s, complexProduct(h[j] + a, x[j] + a));
        }
        _mm_store_pd(acc + a, s);
    }
}

void headSumsSse2(const double* taps, int s, const double* line, int n, double* head) {
    int i = 0;
    // Sixteen outputs at a time, two per vector lane pair.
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
    headSumsScalar(taps, s, line, i, n, head);
}

#define FLM_CONVOLVER_WIDE 1

__attribute__((target("avx2"))) inline __m256d complexProducts(const double* h, const double* x) {
    const __m256d negateRe = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
    const __m256d hv = _mm256_loadu_pd(h);
    const __m256d xv = _mm256_loadu_pd(x);
    const __m256d p = _mm256_mul_pd(_mm256_movedup_pd(hv), xv);
    const __m256d q = _mm256_mul_pd(_mm256_permute_pd(hv, 0xF), _mm256_permute_pd(xv, 0x5));
    return _mm256_add_pd(p, _mm256_xor_pd(q, negateRe));
}

__attribute__((target("avx2"))) void sumProductsAvx2(double* acc, const double* const* h,
                                                     double* const* x, int parts, int begin,
                                                     int end, bool accumulate) {
    int a = begin;
    for (; a + 16 <= end; a += 16) {
        __m256d s[4];
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            s[v] = accumulate ? _mm256_loadu_pd(acc + a + 4 * v) : _mm256_setzero_pd();
        }
        for (int j = 0; j < parts; ++j) {
            const double* hj = h[j] + a;
            const double* xj = x[j] + a;
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v) {
                s[v] = _mm256_add_pd(s[v], complexProducts(hj + 4 * v, xj + 4 * v));
            }
        }
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            _mm256_storeu_pd(acc + a + 4 * v, s[v]);
        }
    }
    for (; a + 4 <= end; a += 4) {
        __m256d s = accumulate ? _mm256_loadu_pd(acc + a) : _mm256_setzero_pd();
        for (int j = 0; j < parts; ++j) {
            s = _mm256_add_pd(s, complexProducts(h[j] + a, x[j] + a));
        }
        _mm256_storeu_pd(acc + a, s);
    }
    sumProductsScalar(acc, h, x, parts, a, end, accumulate);
}

__attribute__((target("avx2"))) void headSumsAvx2(const double* taps, int s, const double* line,
                                                  int n, double* head) {
    int i = 0;
    // Thirty-two outputs at a time, four per vector.
    for (; i + 32 <= n; i += 32) {
        __m256d acc[8];
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v) {
            acc[v] = _mm256_setzero_pd();
        }
        for (int k = 0; k < s; ++k) {
            const __m256d h = _mm256_set1_pd(taps[k]);
            const double* x = line + i + k;
#pragma GCC unroll 8
            for (int v = 0; v < 8; ++v) {
                acc[v] = _mm256_add_pd(acc[v], _mm256_mul_pd(h, _mm256_loadu_pd(x + 4 * v)));
            }
        }
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v) {
            _mm256_storeu_pd(head + i + 4 * v, acc[v]);
        }
    }
    for (; i + 4 <= n; i += 4) {
        __m256d acc = _mm256_setzero_pd();
        for (int k = 0; k < s; ++k) {
            acc = _mm256_add_pd(
                acc, _mm256_mul_pd(_mm256_set1_pd(taps[k]), _mm256_loadu_pd(line + i + k)));
        }
        _mm256_storeu_pd(head + i, acc);
    }
    headSumsScalar(taps, s, line, i, n, head);
}

#else

void sumProductsSse2(double* acc, const double* const* h, double* const* x, int parts, int begin,
                     int end, bool accumulate) {
    sumProductsScalar(acc, h, x, parts, begin, end, accumulate);
}

void headSumsSse2(const double* taps, int s, const double* line, int n, double* head) {
    headSumsScalar(taps, s, line, 0, n, head);
}

#endif

}  // namespace

struct PartitionedConvolver::Kernels {
    SumProducts sumProducts;
    HeadSums headSums;
};

namespace {

const PartitionedConvolver::Kernels kNarrowKernels = {sumProductsSse2, headSumsSse2};
#if defined(FLM_CONVOLVER_WIDE)
const PartitionedConvolver::Kernels kWideKernels = {sumProductsAvx2, headSumsAvx2};
#endif

const PartitionedConvolver::Kernels& kernelsInForce() {
#if defined(FLM_CONVOLVER_WIDE)
    if (avx2Enabled()) {
        return kWideKernels;
    }
#endif
    return kNarrowKernels;
}

}  // namespace

const ConvolverPartition& convolverPartitionFor(int length) {
    int row = 0;
    if (length > 1) {
        row = 1;
        while (row + 1 < kConvolverPartitionRows &&
               kConvolverPartitions[row].tableLength < length) {
            ++row;
        }
    }
    return kConvolverPartitions[row];
}

namespace {

int clampedLength(int length) {
    return std::min(std::max(length, 1), PartitionedConvolver::kMaxLength);
}

// The longest transform that a response of up to `longest` taps can ask for:
// every row up to the one that holds it may be loaded.
int longestTransform(int longest) {
    int transform = kRealFftMinLength;
    for (int row = 0; row < kConvolverPartitionRows; ++row) {
        const ConvolverPartition& part = kConvolverPartitions[row];
        if (part.largeSize / part.smallSize > 1) {
            transform = std::max(transform, 2 * part.smallSize);
        }
        if (part.tableLength / part.largeSize > 1) {
            transform = std::max(transform, 2 * part.largeSize);
        }
        if (part.tableLength >= longest) {
            break;
        }
    }
    return transform;
}

}  // namespace

PartitionedConvolver::PartitionedConvolver(int longestResponse)
    : longestResponse_(clampedLength(longestResponse)),
      fft_(longestTransform(clampedLength(longestResponse))) {
    const double unit[8] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    loadImpulse(unit, 8);
}

void PartitionedConvolver::loadImpulse(const double* response, int length) {
    const int n = std::min(length, longestResponse_);
    const ConvolverPartition& part = convolverPartitionFor(n);
    const int s = part.smallSize;
    const int l = part.largeSize;

    headSize_ = s;
    std::fill(headLine_, headLine_ + kMaxSmallSize - 1, 0.0);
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
    length = 2 * partSize;
    clearHistory();
    if (count <= 0) {
        return;
    }
    // Scaling by 2/(2 size) folds the inverse transform's factor of size into
    // the stored spectra; the input frame serves as the partition's frame.
    const double scale = 2.0 / length;
    int cursor = first;
    for (int j = 0; j < count; ++j, cursor += size) {
        std::fill(input, input + size, 0.0);
        for (int k = 0; k < size; ++k) {
            input[size + k] = tapAt(response, n, cursor + k) * scale;
        }
        fft.spectrum(input, spectra[j], length);
        spectra[j][1] = 0.0;
        spectra[j][length + 1] = 0.0;
    }
    // The order in which the sums take the partitions: the older ones, then
    // the newest block's.
    for (int j = 1; j < count; ++j) {
        order[j - 1] = spectra[j];
    }
    order[count - 1] = spectra[0];
    std::fill(input, input + length, 0.0);
}

template <int MaxSize>
int PartitionedConvolver::Tier<MaxSize>::upperEnd(int end) const {
    // The Nyquist bin goes with the last pair of the upper half.
    return size + end + (end == size ? 2 : 0);
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::rebuildUpTo(int end, const Kernels& kernels) {
    const int begin = rebuilt;
    if (begin >= end) {
        return;
    }
    rebuilt = end;
    // The bins of a stretch are independent, so each sum is formed over all
    // partitions before the next bin; every bin sums its partitions in order.
    kernels.sumProducts(sum, order, ring, count - 1, begin, end, false);
    kernels.sumProducts(sum, order, ring, count - 1, upperEnd(begin), upperEnd(end), false);
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::endBlock(RealFft& fft, const Kernels& kernels) {
    // The oldest spectrum has had its last use in this block's sums, and its
    // slot is where the newest partition product is taken from.
    double* fresh = ring[count - 1];
    fft.spectrum(input, fresh, length);
    fresh[1] = 0.0;
    fresh[length + 1] = 0.0;
    // Bins not yet rebuilt take all partitions in one pass, the first
    // partition's product last as in the others.
    const int r = rebuilt;
    if (r == 0) {
        kernels.sumProducts(sum, order, ring, count, 0, length + 2, false);
    } else {
        kernels.sumProducts(sum, order, ring, count, r, size, false);
        kernels.sumProducts(sum, order, ring, count, upperEnd(r), length + 2, false);
        kernels.sumProducts(sum, order + count - 1, &fresh, 1, 0, r, true);
        kernels.sumProducts(sum, order + count - 1, &fresh, 1, size, upperEnd(r), true);
    }
    fft.sequence(sum, output, length);
    for (int k = count - 1; k > 0; --k) {
        ring[k] = ring[k - 1];
    }
    ring[0] = fresh;
    rebuilt = 0;
    std::copy(input + size, input + length, input);
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::run(const double* x, double* y, int n, RealFft& fft,
                                              const Kernels& kernels) {
    int i = 0;
    while (i < n) {
        const int m = std::min(n - i, size - position);
        std::copy(x + i, x + i + m, input + size + position);
        const double* twice = output + position;
        double* out = y + i;
        for (int k = 0; k < m; ++k) {
            out[k] += 0.5 * twice[k];
        }
        position += m;
        i += m;
        if (position == size) {
            endBlock(fft, kernels);
            position = 0;
        }
    }
    // Pairs heard in full are rebuilt now, so the work stays in proportion
    // to the samples of the call.
    rebuildUpTo(position & ~1, kernels);
}

void PartitionedConvolver::processMono(const double* in, double* out, int count) {
    const int s = headSize_;
    double* chunk = headLine_ + s - 1;
    const Kernels& kernels = kernelsInForce();
    for (int start = 0; start < count; start += kChunk) {
        const int n = std::min(kChunk, count - start);
        // Copied first, so that out may be the same buffer as in.
        std::copy(in + start, in + start + n, chunk);
        // Each output is the head, then the small tier's share, then the
        // large tier's added to it.
        kernels.headSums(headTaps_, s, headLine_, n, out + start);
        if (small_.count > 0) {
            small_.run(chunk, out + start, n, fft_, kernels);
        }
        if (large_.count > 0) {
            large_.run(chunk, out + start, n, fft_, kernels);
        }
        std::copy(headLine_ + n, headLine_ + n + s - 1, headLine_);
    }
}

void PartitionedConvolver::process(const double* in, double* outLeft, double* outRight, int count) {
    processMono(in, outLeft, count);
    std::copy(outLeft, outLeft + std::max(count, 0), outRight);
}

template <int MaxSize>
void PartitionedConvolver::Tier<MaxSize>::clearHistory() {
    position = 0;
    rebuilt = 0;
    for (int i = 0; i < kMaxPartitions; ++i) {
        ring[i] = history[i];
    }
    if (count <= 0) {
        return;
    }
    // Only the part of the storage the loaded row uses is ever read.
    const int bins = length + 2;
    for (int i = 0; i < count; ++i) {
        std::fill(history[i], history[i] + bins, 0.0);
    }
    std::fill(input, input + length, 0.0);
    std::fill(sum, sum + bins, 0.0);
    std::fill(output, output + length, 0.0);
}

void PartitionedConvolver::clearHistory() {
    std::fill(headLine_, headLine_ + kMaxSmallSize - 1, 0.0);
    small_.clearHistory();
    large_.clearHistory();
}

}  // namespace flm

// Zero-latency convolution with an impulse response of up to 65536 taps: a
// head in the time domain and two tiers of uniform partitions in the
// frequency domain, whose spectral products are spread over the samples of a
// block so that the cost per sample stays nearly even.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fft_real.h"

namespace flm {

// One row of the partition table: table length T, small size S, large size L.
struct ConvolverPartition {
    int32_t tableLength;
    int32_t smallSize;
    int32_t largeSize;
};

constexpr int kConvolverPartitionRows = 17;
extern const ConvolverPartition kConvolverPartitions[kConvolverPartitionRows];

// The row a response of `length` taps takes: row 0 for one tap or none, else
// the first row whose table holds it (the last for anything longer).
const ConvolverPartition& convolverPartitionFor(int length);

class PartitionedConvolver {
  public:
    static constexpr int kMaxLength = 65536;
    static constexpr int kMaxSmallSize = 64;
    static constexpr int kMaxLargeSize = 2048;
    static constexpr int kMaxPartitions = 31;

    // Starts with a unit impulse loaded, so a new convolver is the identity.
    // It takes responses of up to `longestResponse` taps (at most
    // kMaxLength); a convolver for short ones prepares only the transforms
    // they need, which makes the first one in a process quicker to build.
    explicit PartitionedConvolver(int longestResponse = kMaxLength);

    // Replaces the response (lengths above the longest the convolver takes
    // keep the first taps; lengths of 0 or less give silence) and discards
    // all history.
    void loadImpulse(const double* response, int length);
    // Convolves count samples into outLeft and copies them to outRight.
    void process(const double* in, double* outLeft, double* outRight, int count);
    // Convolves count samples; out may be the same buffer as in.
    void processMono(const double* in, double* out, int count);
    // Forgets the input history, keeping the loaded response.
    void clearHistory();

    // The loaded row's sizes and partition counts.
    int smallSize() const { return headSize_; }
    int largeSize() const { return large_.size; }
    int smallCount() const { return small_.count; }
    int largeCount() const { return large_.count; }

    // The inner loops, one set per instruction set: each call takes the
    // 256-bit ones when avx2Enabled() says so, else the 128-bit ones; both
    // give the same bits.
    struct Kernels;

  private:
    static constexpr int kChunk = 256;

    // One tier of uniform partitions of `size` taps in frames of 2 size.
    template <int MaxSize>
    struct Tier {
        static constexpr int kFrame = 2 * MaxSize;
        // A spectrum of a frame has kFrame / 2 + 1 bins; rows are padded so
        // that every row starts on a cache line.
        static constexpr int kBins = kFrame + 8;

        // Spectra of the partitions.
        alignas(64) double spectra[kMaxPartitions][static_cast<std::size_t>(kBins)];
        // Spectra of past input frames; ring[j] is the frame of j + 1 blocks ago.
        alignas(64) double history[kMaxPartitions][static_cast<std::size_t>(kBins)];
        double* ring[kMaxPartitions];
        // Partition spectra in the order of ring: 1 to count - 1, then 0.
        const double* order[kMaxPartitions];
        // The previous block, then the current one as far as it has come.
        alignas(64) double input[static_cast<std::size_t>(kFrame)];
        // Spectral sum for the next block's output, rebuilt during this block.
        alignas(64) double sum[static_cast<std::size_t>(kBins)];
        // Twice this block's output in its lower half (the upper half is the
        // transform's scratch).
        alignas(64) double output[static_cast<std::size_t>(kFrame)];
        int size = 0;
        int count = 0;
        int length = 0;
        int position = 0;
        // Positions below this have had their pairs rebuilt (always even).
        int rebuilt = 0;

        void load(const double* response, int n, int first, int partSize, int partCount,
                  RealFft& fft);
        // Adds the tier's share of n outputs to y, taking the inputs x.
        void run(const double* x, double* y, int n, RealFft& fft, const Kernels& kernels);
        // Sums the bin pairs (p - 1, p) and (size + p - 1, size + p) over the
        // older partitions for every odd p below end (even) not yet rebuilt.
        void rebuildUpTo(int end, const Kernels& kernels);
        // Where the upper half's pairs for the lower half's end stop.
        int upperEnd(int end) const;
        void clearHistory();
        void endBlock(RealFft& fft, const Kernels& kernels);
    };

    // The S - 1 inputs before the chunk, oldest first, then the chunk.
    double headLine_[kMaxSmallSize - 1 + kChunk];
    // Head taps in reverse order, matching the line's oldest-first layout.
    double headTaps_[kMaxSmallSize];
    int headSize_ = 1;
    int longestResponse_;

    Tier<kMaxSmallSize> small_;
    Tier<kMaxLargeSize> large_;
    RealFft fft_;
};

}  // namespace flm

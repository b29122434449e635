// Zero-latency convolution with an impulse response of up to 65536 taps: a
// head in the time domain and two tiers of uniform partitions in the
// frequency domain, whose spectral products are spread over the samples of a
// block so that the cost per sample stays nearly even.
#pragma once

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

class PartitionedConvolver {
  public:
    static constexpr int kMaxLength = 65536;
    static constexpr int kMaxSmallSize = 64;
    static constexpr int kMaxLargeSize = 2048;
    static constexpr int kMaxPartitions = 31;

    // Starts with a unit impulse loaded, so a new convolver is the identity.
    PartitionedConvolver();

    // Replaces the response (lengths above kMaxLength keep the first taps;
    // lengths of 0 or less give silence) and discards all history.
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

  private:
    // One tier of uniform partitions of `size` taps in frames of 2 size.
    template <int MaxSize>
    struct Tier {
        static constexpr int kFrame = 2 * MaxSize;

        // Spectra of the partitions, each stored in the upper half of its frame.
        alignas(64) double spectra[kMaxPartitions][static_cast<std::size_t>(kFrame)];
        // Input frames; ring[0] collects the block, ring[1] the block beside the
        // previous one, ring[j + 1] holds the spectrum of j blocks ago.
        alignas(64) double frames[kMaxPartitions + 1][static_cast<std::size_t>(kFrame)];
        double* ring[kMaxPartitions + 1];
        // Time-domain output of the next block in its lower half while the
        // spectral sum of the older partitions is rebuilt in place.
        alignas(64) double accumulator[static_cast<std::size_t>(kFrame)];
        int size = 0;
        int count = 0;
        int mask = 0;
        int length = 0;
        int position = 0;
        int upperPosition = 0;
        // Positions below this have had their pairs rebuilt (always even).
        int rebuilt = 0;

        void load(const double* response, int n, int first, int partSize, int partCount,
                  RealFft& fft);
        double step(double x, RealFft& fft);
        // Rebuilds the pairs (p - 1, p) and (size + p - 1, size + p) of every
        // odd p below end (even) not yet rebuilt; both values of each lower
        // pair must have been heard.
        void rebuildUpTo(int end);
        void clearHistory();
        void endBlock(RealFft& fft);
    };

    // Twice the head size, so the newest S inputs are always contiguous.
    double headRing_[2 * kMaxSmallSize];
    // Head taps in reverse order, matching the ring's oldest-first layout.
    double headTaps_[kMaxSmallSize];
    int headPosition_ = 0;
    int headSize_ = 1;
    int headMask_ = 0;

    Tier<kMaxSmallSize> small_;
    Tier<kMaxLargeSize> large_;
    RealFft fft_;
};

}  // namespace flm

// White noise for the engine input and the RANROT-W generator behind it.
#pragma once

#include <cstdint>

#include "engine/module_base.h"

namespace flm {

// RANROT type W: two 32-bit lanes in a ring of 17 entries, rotations 19 and
// 27, with a self-test that notices a ring back in its seeded state.
class RanrotGenerator {
  public:
    // Seeds the ring and discards the first 31 steps.
    explicit RanrotGenerator(std::uint32_t seed);

    // Seeds the ring from seed; the same seed always gives the same sequence.
    void reset(std::uint32_t seed);
    // One step of the generator.
    std::uint32_t nextBits();
    // One step, as a double uniformly distributed in [0, 1).
    double nextUnit();
    // n steps, sink(i, unit) for each in order: the same sequence as n calls
    // of nextUnit(), with the ring indices kept in registers.
    template <typename Sink>
    void forEachUnit(int n, Sink&& sink);

    // The unit of one step's bits z: z's low 20 bits over z itself as a
    // 52-bit fraction. The integer is below 2^52, so converting it is exact,
    // and so is the scaling: every result but 0 is at least 2^-52, a normal
    // number, so it only changes the exponent.
    static double unitOf(std::uint32_t z) {
        const std::uint64_t fraction = (static_cast<std::uint64_t>(z & 0xFFFFFu) << 32) | z;
        return static_cast<double>(static_cast<std::int64_t>(fraction)) * 0x1p-52;
    }

    // How often, in this process, a generator's ring came back to its seeded
    // state ("Random number generator returned to initial state") or was found
    // never seeded ("Random number generator not initialized") and was seeded
    // afresh. Counted on the audio thread, which must not write messages.
    struct CycleRecoveries {
        std::uint64_t returnedToInitialState;
        std::uint64_t notInitialized;
    };
    static CycleRecoveries cycleRecoveries();

  private:
    friend struct RanrotGeneratorTestAccess;

    static constexpr int kRingSize = 17;

    struct Entry {
        std::uint32_t first;
        std::uint32_t second;
    };

    // True when the ring equals the seeded ring, read from the saved copy at
    // the offset the current index implies.
    bool backAtSeededState() const;
    // Leaves a ring that has come full circle: the cycle would only repeat.
    void recoverFromCycle();
    // The self-test after a step, once the entry at p1 matches the seeded
    // ring's first word (rare): compares the whole ring and recovers.
    void checkCycle();
    static std::uint32_t rotl(std::uint32_t w, int r) { return (w << r) | (w >> (32 - r)); }

    std::int32_t p1_ = 0;
    std::int32_t p2_ = 10;
    Entry ring_[kRingSize];
    Entry savedRing_[2 * kRingSize];
    std::uint32_t seed_ = 0;
    bool seeding_ = false;
};

template <typename Sink>
void RanrotGenerator::forEachUnit(int n, Sink&& sink) {
    int p1 = p1_;
    int p2 = p2_;
    std::uint32_t seededFirst = savedRing_[0].first;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t y = rotl(ring_[p1].first, 19) + ring_[p2].first;
        const std::uint32_t z = rotl(ring_[p1].second, 27) + ring_[p2].second;
        ring_[p1].first = z;
        ring_[p1].second = y;
        p1 = p1 == 0 ? kRingSize - 1 : p1 - 1;
        p2 = p2 == 0 ? kRingSize - 1 : p2 - 1;
        if (ring_[p1].first == seededFirst) {
            p1_ = p1;
            p2_ = p2;
            checkCycle();
            // A recovery reseeds: indices and seeded ring are new.
            p1 = p1_;
            p2 = p2_;
            seededFirst = savedRing_[0].first;
        }
        sink(i, unitOf(z));
    }
    p1_ = p1;
    p2_ = p2;
}

// Uniform white noise added in place, with a click-free on/off switch.
class NoiseSource {
  public:
    // On, amplitude 1.0, fade timed for 44100 Hz, generator seeded with 1.
    NoiseSource();

    enum Parameter { kOn = 0, kAmplitude = 1, kLevelDb = 3 };
    // 0: on at x >= 0.5; 1: linear amplitude; 3: amplitude in dB. Others ignored.
    void setParameter(int index, double x);
    // Sets the fade timing; ignored unless fs > 0 and new.
    void setSampleRate(double fs);
    // Adds noise uniform in [-amplitude, +amplitude) to buf.
    void process(double* buf, int n);
    // process on a copy: out gets in plus the noise, in is left as it is; the
    // two buffers are distinct.
    void process(const double* in, double* out, int n);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the switch's dry copy; the generator runs on.
    void clearState();

    bool enabled() const { return switch_.enabled(); }
    double amplitude() const { return amplitude_; }
    // The rate its fade is timed for.
    double sampleRate() const { return sampleRate_; }

  private:
    // out = in plus noise, through the switch's fade; in may be out.
    void addNoise(const double* in, double* out, int n);

    double amplitude_ = 0.0;
    double sampleRate_ = 0.0;
    ModuleBase switch_;
    RanrotGenerator generator_{1u};
};

}  // namespace flm

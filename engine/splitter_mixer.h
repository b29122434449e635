// The band splitter that feeds amp channels A and B, and the mixer that
// blends them back into one path.
#pragma once

#include "engine/biquad.h"

namespace flm {

// Normal: both outputs carry the input. Biamp: a fourth-order
// Linkwitz-Riley crossover (two Butterworth low-passes for A, two
// Butterworth high-passes for B, all at the crossover frequency).
class BandSplitter {
  public:
    // Biamp at 1000 Hz, 44100 Hz.
    BandSplitter();

    enum Parameter { kMode = 0, kCrossover = 1 };
    // 0 mode (< 0.5 Normal, else Biamp), 1 crossover in Hz (0 < f < fs/2,
    // repeats ignored); others ignored.
    void setParameter(int index, double x);
    // Ignores rates <= 0 or equal to the current one; a crossover at or above
    // fs/2 moves to 0.499 fs.
    void setSampleRate(double fs);
    // outA gets the low band, outB the high band; the three buffers are distinct.
    void process(const double* in, double* outA, double* outB, int n);
    // process with the input already in a: a gets the low band, b the high
    // band; the two buffers are distinct. When b is not used (channel B off)
    // and its filters have faded out, b is left as it is.
    void processInPlace(double* a, double* b, int n, bool bUsed = true);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the signal state (the filter history), keeping the settings.
    void clearState();

    bool biamp() const { return mode_ != 0; }
    double crossover() const { return crossover_; }
    double sampleRate() const { return sampleRate_; }
    const Biquad& lowPass1() const { return lowPass1_; }
    const Biquad& lowPass2() const { return lowPass2_; }
    const Biquad& highPass1() const { return highPass1_; }
    const Biquad& highPass2() const { return highPass2_; }

  private:
    void setCrossoverOnFilters(double f);

    unsigned char mode_ = 1;
    double crossover_ = 1000.0;
    double sampleRate_ = 44100.0;
    Biquad lowPass1_;
    Biquad lowPass2_;
    Biquad highPass1_;
    Biquad highPass2_;
};

// Blends channels A and B by a mix position and one of three gain laws; the
// gains run through gain-only Biquads so every change glides.
class ChannelMixer {
  public:
    // Gain laws, by the law parameter.
    enum Law { kLinear = 0, kFullAtCentre = 1, kEqualSum = 2 };

    // Law 2 at position 0.5, 44100 Hz.
    ChannelMixer();

    enum Parameter { kLaw = 0, kPosition = 1 };
    // 0 law (rounded, 0 to 2; recomputes the gains even when repeated),
    // 1 position (0 to 1, repeats ignored); others ignored.
    void setParameter(int index, double x);
    // Ignores rates <= 0 or equal to the current one.
    void setSampleRate(double fs);
    // Scales a and b in place by their gains, then out = a + b; buffers distinct.
    void process(double* a, double* b, double* out, int n);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the signal state (the filter history), keeping the settings.
    void clearState();

    int law() const { return law_; }
    double position() const { return position_; }
    double sampleRate() const { return sampleRate_; }
    const Biquad& gainA() const { return gainA_; }
    const Biquad& gainB() const { return gainB_; }

    // Gains of A and B for a law and position, each at least 1e-7 (-140 dB).
    static void gains(int law, double m, double& gA, double& gB);

  private:
    void updateGains();

    int law_ = kEqualSum;
    double position_ = 0.5;
    double sampleRate_ = 0.0;
    Biquad gainA_;
    Biquad gainB_;
};

}  // namespace flm

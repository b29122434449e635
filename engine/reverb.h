// Schroeder-Moorer reverb: 16 lowpass-feedback combs and 8 allpasses in two
// banks, one per output channel, added to the dry signal at a gliding level.
#pragma once

#include <memory>

#include "engine/module_base.h"
#include "engine/pending_request.h"

namespace flm {

// The ring buffer and states that combs and allpasses share.
class DelayLine {
  public:
    // One zeroed sample, g = 0, d = 0.
    DelayLine();

    // Holds n zeroed samples (at least one) and restarts at position 0. The
    // storage only grows, new storage is had before the old is let go, and
    // without it the line keeps the length it can hold.
    void setLength(int n);
    // Zeroes the samples, the position and both states.
    void clear();

  protected:
    friend struct ReverbTestAccess;
    // Its block path keeps the lines' state in locals over a stretch.
    friend class ReverbNetwork;

    std::unique_ptr<double[]> buffer_;
    int capacity_ = 1;
    int length_ = 1;
    // The slot the next sample reads and then overwrites.
    int position_ = 0;
    double g_ = 0.0;
    double d_ = 0.0;
    double oneMinusD_ = 1.0;
    double lowpass_ = 0.0;
    double lastOutput_ = 0.0;
};

// Feedback comb with a one-pole lowpass in its loop.
class ReverbComb : public DelayLine {
  public:
    // Sets feedback and damping, then reallocates the line.
    void init(double feedback, double damping, int length);
    void setFeedback(double g);
    void setDamping(double d);
    // One sample through the comb; returns the delayed output.
    double process(double x);
};

// Schroeder allpass; a new input passes straight through with gain -1.
class ReverbAllpass : public DelayLine {
  public:
    // Sets the gain, then reallocates the line.
    void init(double g, int length);
    // One sample through the allpass.
    double process(double x);
};

// Two banks of eight combs into four allpasses in series, mixed to stereo.
class ReverbNetwork {
  public:
    // Table lengths at 44100 Hz, feedback 0.5, damping 0.2, fully wet, full width.
    ReverbNetwork();
    ~ReverbNetwork();

    // wet = x, dry = 1 - x.
    void setWet(double x);
    // 1 keeps the banks apart, 0 sums them to mono.
    void setWidth(double x);
    // Feedback of every comb.
    void setDecay(double x);
    // Feedback of every comb without changing the decay as last set: the
    // steps of a glide towards it.
    void setCombFeedback(double g);
    // Every comb's damping becomes 0.4 x.
    void setDamping(double x);
    // Rescales every delay to the nearest prime for the rate; reallocates.
    void setSampleRate(double rate);
    // Silences every delay line.
    void clear();
    // Processes count samples in place.
    void process(double* left, double* right, int count);

  private:
    friend class ReverbUnit;
    friend struct ReverbTestAccess;

    static constexpr int kCombsPerBank = 8;
    static constexpr int kAllpassesPerBank = 4;

    void processSample(double& left, double& right);
    // processSample on n samples of inLeft and inRight, into outLeft and
    // outRight; n must not exceed blockLimit(). Each delay line then runs over
    // the whole stretch, which none of them is short enough to read back into.
    void processBlock(const double* inLeft, const double* inRight, double* outLeft,
                      double* outRight, int n);
    // The shortest delay line's length.
    int blockLimit() const;

    double sampleRate_ = 44100.0;
    double wet_ = 1.0;
    double dry_ = 0.0;
    double direct_ = 1.0;
    double cross_ = 0.0;
    double decay_ = 0.5;
    double damping_ = 0.2;
    ReverbComb combs_[2 * kCombsPerBank];
    ReverbAllpass allpasses_[2 * kAllpassesPerBank];
};

// The engine's reverb: dry + level x network, switched with a 20 ms fade.
// Clearing on switch-on and reallocating on a rate change are requested by
// the setters and carried out at the start of the next block, so they never
// run while a block is being processed. Level and decay glide together by
// one pole; after a switch-on the network's input fades in over 20 ms, so
// that every comb and allpass starts its echoes from a ramp, not a step.
class ReverbUnit {
  public:
    // Switched on at 0 dB, level gain gliding up from 0.
    ReverbUnit();
    ~ReverbUnit();

    enum Parameter { kOn = 0, kLevelDb = 1 };
    // 0: on at 0.5 and above; 1: level in dB. Other indices are ignored.
    void setParameter(int index, double value);
    // setParameter(kOn, on), then setParameter(kLevelDb, level).
    void setAllParameters(unsigned char on, double level);
    // Comb feedback; glides there from the current one.
    void setDecay(double value);
    // Comb damping, passed to the network.
    void setDamping(double value);
    // Rate for the delays, the fade and the level glide; applied at the next block.
    void setSampleRate(double rate);
    // Processes one block in place.
    void process(double* left, double* right, int count);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the network's delay lines, keeping the settings.
    void clearState();

    bool on() const { return on_ != 0; }
    // Level in dB.
    double level() const { return level_; }
    // Comb feedback as last set (the combs glide to it) and comb damping
    // (0.4 times the damping set).
    double decay() const { return network_.decay_; }
    double combDamping() const { return network_.damping_; }
    // The rate in force; a new one takes effect at the next block.
    double sampleRate() const { return sampleRate_; }

  private:
    friend struct ReverbTestAccess;

    // Carries out what the setters asked for between blocks.
    void applyRequests();
    void applySampleRate(double rate);
    // Takes the pending level and decay as the targets of a new glide.
    void startGlide();
    // One sample of the glide.
    void glideStep();

    unsigned char on_ = 0;
    double level_ = -1.0;
    ReverbNetwork network_;
    ModuleBase base_;
    double levelCoefficient_ = 0.0;
    double sampleRate_ = 0.0;
    double levelGain_ = 0.0;
    double targetGain_ = 1.0;
    unsigned char gliding_ = 0;
    unsigned char pending_ = 0;
    // A glide ends once within this of its target: a thousandth of the
    // distance it set out to cover.
    double levelBound_ = 0.0;
    // Comb feedback in force, its target and bound while a glide runs.
    double feedback_ = 0.5;
    double feedbackTarget_ = 0.5;
    double feedbackBound_ = 0.0;
    // Weight of the network's input, rising over 20 ms after a switch-on.
    double inputGain_ = 1.0;
    // Whether any block has been processed, and none since the last clear.
    bool started_ = false;
    bool fresh_ = true;

    PendingRequest clearRequest_;
    PendingValue<double> requestedRate_{0.0};
};

}  // namespace flm

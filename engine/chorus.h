// Stereo chorus: high-passed input into two delay lines read by up to five
// taps swept by one sine LFO, mixed with the unfiltered input by the level.
#pragma once

#include "engine/biquad.h"
#include "engine/module_base.h"
#include "engine/pending_request.h"

namespace flm {

class StereoChorus {
  public:
    // On, mode 1, 1 Hz, depth 0.5, level 0.5, 10 ms, 250 Hz; every glided
    // value starts at 0, so the wet path glides up from silence.
    StereoChorus();

    enum Parameter {
        kOn = 0,
        kMode = 1,
        kSpeed = 2,
        kDepth = 3,
        kLevel = 4,
        kDelay = 5,
        kCutoff = 6
    };
    // 0 on (>= 0.5), 1 mode 0..2, 2 speed Hz > 0, 3 depth 0..1, 4 level 0..1,
    // 5 centre delay 0..0.03 s, 6 high-pass cut-off 0 < f < fs/2. Repeats and
    // values out of range are ignored.
    void setParameter(int index, double value);
    // setParameter for indices 0 to 6 in order.
    void setAllParameters(bool on, int mode, double speed, double depth, double level, double delay,
                          double cutoff);
    // Ignored unless fs > 0 and new; keeps the cut-off below fs/2.
    void setSampleRate(double fs);
    // Processes n samples of both channels in place.
    void process(double* left, double* right, int n);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the delay lines and filters, keeping the settings and the
    // modulation.
    void clearState();

    bool on() const { return on_; }
    int mode() const { return mode_; }
    double speed() const { return speed_; }
    double depth() const { return depth_; }
    double level() const { return level_; }
    double delay() const { return delay_; }
    double cutoff() const { return cutoff_; }
    double sampleRate() const { return sampleRate_; }

  private:
    friend struct StereoChorusTestAccess;

    static constexpr int kLineLength = 32768;
    // Samples runSteady writes ahead of its taps.
    static constexpr int kSteadyStretch = 64;
    static constexpr unsigned kLineMask = kLineLength - 1;

    // The glided quantities, in the order they glide.
    enum Glided { kSweep, kIncrement, kWet, kG0, kG1, kG2, kG3, kG4, kCentre, kGlidedCount };

    // Recomputes the targets from the parameters and the rate.
    void updateRouting();
    // Moves every current value one step towards its target.
    void glideStep();
    // Writes one filtered sample of each channel and advances the LFO.
    void writeAndAdvance(double inLeft, double inRight);
    // Tap delay in samples at LFO phase theta.
    double tapDelay(double theta) const;
    // Line value at a delay, interpolated between its two neighbouring samples.
    double readLine(const double* line, double delay) const;
    // The same, delayed from the sample written at write.
    static double readLineAt(const double* line, double delay, int write);
    // Both channels of one sample by the full routing formula.
    void fullSample(double& left, double& right);

    // The gains and glided values a steady block runs with.
    struct SteadyMix {
        double g0, g1, g2, g3, g4, wet, dry, sweep, centre;
    };
    SteadyMix steadyMix() const;
    // Both channels of one steady sample from the taps in use: sines holds
    // their sines (phase, + 3/2 pi, + pi, + pi/2), write the index they
    // are read back from.
    template <bool kUseG1, bool kUseG2, bool kUseG3, bool kUseG4>
    void steadyTaps(const SteadyMix& m, double& left, double& right, const double* sines,
                    int write) const;
    template <bool kUseG1, bool kUseG3, bool kUseG4>
    void tapSines(double* sines) const;
    template <bool kUseG1, bool kUseG2, bool kUseG3, bool kUseG4>
    void runSteady(double* left, double* right, int n);
    template <bool kUseG1, bool kUseG2, bool kUseG3, bool kUseG4>
    void runSteadyInTurn(double* left, double* right, int n);
    void runFull(double* left, double* right, int n, bool glide);
    void runFullGliding(double* left, double* right, int n) { runFull(left, right, n, true); }
    void runFullSteady(double* left, double* right, int n) { runFull(left, right, n, false); }
    // Samples the lines must hold before the farthest tap reads written ones.
    int farthestTap() const;
    // Whether no tap can reach round the ring into a steady stretch's
    // samples ahead, so that runSteady may write them before reading.
    bool stretchesFit() const;
    // Carries out a switch-on at the start of a block.
    void takeSwitchOn();

    ModuleBase base_;
    Biquad filterLeft_;
    Biquad filterRight_;
    // While set, the filters' outputs for the samples ahead, taken in turn
    // by writeAndAdvance instead of running the filters one sample at a time.
    const double* filteredLeft_ = nullptr;
    const double* filteredRight_ = nullptr;
    // While set, runSteady runs the steady filters itself.
    bool ownFilters_ = false;
    double lineLeft_[kLineLength];
    double lineRight_[kLineLength];
    int write_ = 0;

    double phase_ = 0.0;
    double wrap_;
    double offsetHalf_;
    double offsetQuarter_;
    double offsetThreeQuarters_;

    double sampleRate_ = 0.0;
    double glideCoefficient_ = 0.0;
    double target_[kGlidedCount] = {};
    double current_[kGlidedCount] = {};
    double dryGain_ = 1.0;
    bool targetsChanged_ = false;
    bool gliding_ = false;

    bool on_ = false;
    int mode_ = 0;
    double speed_ = 0.5;
    double depth_ = 0.1;
    double level_ = 1.0;
    double delay_ = 0.001;
    // Held until the owner's first set-all; the filters are built at this value.
    double cutoff_ = 250.0;

    // Zeroing the lines is left to the next block, so it never overlaps one.
    PendingRequest clearRequest_;
    // Switched on with emptied lines: running with the dry signal out until
    // the taps reach what has been written since, then fading in.
    bool waking_ = false;
    // Samples written since the lines were emptied, up to their length.
    int filled_ = kLineLength;
    // Whether any samples have been processed since construction.
    bool started_ = false;
};

}  // namespace flm

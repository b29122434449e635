// The whole sound path: owns every module by value, runs them in a fixed order
// over each block, maps the 53 normalised parameters onto module settings and
// keeps the engine's input and output level meters.
//
// The chain, and what the three block buffers hold along it:
//   input meter, engine switch dry copy, noise source    mono
//   band splitter                                        mono -> left = A, right = B
//   channel A on left, channel B on right                A, B
//   channel mixer                                        A, B -> mono
//   graphic EQ, Bright 1, Bright 2, Deep filter          mono
//   cabinet                                              mono -> left, right
//   chorus, reverb, output meter, engine switch fade     left, right
// Until the mixer, left and right are the two channels, not stereo sides.
// Volume is no stage of its own: it is the gain of Bright filter 1.
//
// Settings: every module setter is a plain store (or a coefficient set
// marked for redesign) that the module's next block takes up. A few changes
// are left as requests (PendingRequest) that the next block carries out,
// because they must not cut into a block still being heard: the chorus's and
// the reverb's clearing on switch-on, the reverb's and the cabinet's new
// rate, and the cabinet's new selection.
#pragma once

#include "engine/amp_channel.h"
#include "engine/biquad.h"
#include "engine/cabinet_sim.h"
#include "engine/chorus.h"
#include "engine/graphic_eq.h"
#include "engine/module_base.h"
#include "engine/noise.h"
#include "engine/relaxed.h"
#include "engine/reverb.h"
#include "engine/splitter_mixer.h"

namespace flm {

// Driven from one thread at a time (the Effect hands parameter changes to the
// audio thread at block start); only the meter readers may run elsewhere.
class AmpEngine {
  public:
    // Parameter indices 0..52 plus the internal engine switch; 53 is unused.
    enum Index {
        kMode = 0,
        kCrossover,
        kInvertB,
        kChannel,
        kCompA,
        kAmountA,
        kAttackA,
        kGainA,
        kBoostA,
        kBassA,
        kMidsA,
        kFreqA,
        kTrebleA,
        kDriveA,
        kClipA,
        kCompB,
        kAmountB,
        kAttackB,
        kGainB,
        kBoostB,
        kBassB,
        kMidsB,
        kFreqB,
        kTrebleB,
        kDriveB,
        kClipB,
        kMixAB,
        kChorus,
        kCLevel,
        kCSpeed,
        kCCutoff,
        kReverb,
        kRLevel,
        kRDecay,
        kRDamping,
        kEq1,
        kEq2,
        kEq3,
        kEq4,
        kEq5,
        kEq6,
        kEq7,
        kEq8,
        kEq9,
        kEq10,
        kEq11,
        kEq12,
        kEqLevel,
        kEq,
        kBright,
        kDeep,
        kCabinet,
        kVolume,
        kParameterCount,
        kEngineSwitchIndex = 54
    };

    // Builds every module with the engine's defaults, set up for 44100 Hz.
    AmpEngine();
    ~AmpEngine();
    AmpEngine(const AmpEngine&) = delete;
    AmpEngine& operator=(const AmpEngine&) = delete;

    // Re-tunes every module except the noise source; ignores rates that are
    // not positive or already set.
    void setSampleRate(double fs);

    // Applies one normalised parameter (0..52, or 54 for the engine switch);
    // other indices are ignored. Repeats of the last accepted value are free.
    void setParameter(int index, double x);

    // Sends every handled index once, arguments in index order after the
    // engine switch.
    void setAllParameters(bool engineOn, int mode, double crossover, bool invertB, int channel,
                          bool compA, double amountA, double attackA, double gainA, bool boostA,
                          double bassA, double midsA, double freqA, double trebleA, double driveA,
                          double clipA, bool compB, double amountB, double attackB, double gainB,
                          bool boostB, double bassB, double midsB, double freqB, double trebleB,
                          double driveB, double clipB, double mixAB, bool chorus, double cLevel,
                          double cSpeed, double cCutoff, bool reverb, double rLevel, double rDecay,
                          double rDamping, double eq1, double eq2, double eq3, double eq4,
                          double eq5, double eq6, double eq7, double eq8, double eq9, double eq10,
                          double eq11, double eq12, double eqLevel, bool eq, double bright,
                          double deep, int cabinet, double volume);

    // Runs one block. mono holds the input, which it keeps; left and right
    // receive the output. The buffers are distinct and
    // hold at least count samples; count may be 0. A block longer than any
    // reserved grows the buffers first; should that fail, it runs in pieces.
    void process(double* mono, double* left, double* right, int count);

    // Makes room in every module for blocks of n samples, so that processing
    // them allocates nothing; false (the old room kept) when it cannot.
    bool reserve(int n);
    // The longest block that runs without allocating.
    int blockCapacity() const { return blockCapacity_; }

    // Clears the signal state of every module (filter histories, delay
    // lines, envelopes, convolution history, the meters) and keeps every
    // setting: the way out once something non-finite got into the rig.
    void clearSignalState();

    // LED readings (0, 1/3, 2/3 or 1) of the engine's input and output.
    double getInputMeter() const;
    double getOutputMeter() const;
    // The channels' readings after their compressors and at their outputs.
    double getChannelALevelMeter() const;
    double getChannelAOutputMeter() const;
    double getChannelBLevelMeter() const;
    double getChannelBOutputMeter() const;

    // The last value accepted for an index (switch 0 or 1, selector position
    // - 1, or the normalised value); NaN for an index the map does not handle.
    double parameterCacheEntry(int index) const;

    double sampleRate() const { return sampleRate_; }
    double meterDecay() const { return meterDecay_; }
    double inputMeterLevel() const { return inputMeterLevel_; }
    double outputMeterLevel() const { return outputMeterLevel_; }

    // Read-only views of the modules, for inspection.
    const ModuleBase& engineSwitch() const { return engineSwitch_; }
    const NoiseSource& noiseSource() const { return noiseSource_; }
    const BandSplitter& bandSplitter() const { return bandSplitter_; }
    const AmpChannel& channelA() const { return channelA_; }
    const AmpChannel& channelB() const { return channelB_; }
    const ChannelMixer& channelMixer() const { return channelMixer_; }
    const GraphicEq& graphicEq() const { return graphicEq_; }
    const Biquad& deepFilter() const { return deepFilter_; }
    const Biquad& brightFilter1() const { return brightFilter1_; }
    const Biquad& brightFilter2() const { return brightFilter2_; }
    const CabinetSim& cabinet() const { return cabinet_; }
    const StereoChorus& chorus() const { return chorus_; }
    const ReverbUnit& reverb() const { return reverb_; }

  private:
    // One cache slot per index 0..52, and slot 53 for index 54.
    static constexpr int kCacheSlots = 54;

    // Hands v to one target of the parameter map (a Target of its table) and,
    // where the target has several, to its parameter.
    void send(int target, int parameter, double v);
    void processBlock(double* mono, double* left, double* right, int count);
    // Calls f with every module that holds block buffers or signal state, in
    // signal order.
    template <typename F>
    auto withModules(F&& f) {
        return f(engineSwitch_, noiseSource_, bandSplitter_, channelA_, channelB_, channelMixer_,
                 graphicEq_, deepFilter_, brightFilter1_, brightFilter2_, cabinet_, chorus_,
                 reverb_);
    }

    double parameterCache_[kCacheSlots];
    double sampleRate_ = 0.0;
    ModuleBase engineSwitch_;
    NoiseSource noiseSource_;
    BandSplitter bandSplitter_;
    AmpChannel channelA_;
    AmpChannel channelB_;
    ChannelMixer channelMixer_;
    GraphicEq graphicEq_;
    Biquad deepFilter_;
    Biquad brightFilter1_;
    Biquad brightFilter2_;
    CabinetSim cabinet_;
    StereoChorus chorus_;
    ReverbUnit reverb_;
    // The mono path from the mixer to the cabinet. The caller's mono buffer
    // keeps the input instead, for the input meter, which runs beside the
    // output meter at the end of the block.
    SampleBuffer monoWork_;
    // Written by the audio thread, read by the window's.
    Relaxed<double> inputMeterLevel_{0.0};
    Relaxed<double> outputMeterLevel_{0.0};
    double meterDecay_ = 0.0;
    int blockCapacity_ = 1;
};

}  // namespace flm

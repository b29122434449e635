// One complete amplifier channel: compressor, gain network, a tube preamp
// oversampled through a shared 64-tap FIR, tone filters, a tube power amp,
// polarity, two level meters and a fade to silence when switched off.
#pragma once

#include "engine/biquad.h"
#include "engine/dynamics.h"
#include "engine/gain_network.h"
#include "engine/module_base.h"
#include "engine/oversampling_fir.h"
#include "engine/relaxed.h"
#include "engine/tube_stage.h"

namespace flm {

// Oversampling factor and the rate the preamp is designed for at a host rate.
struct OversamplingChoice {
    int factor;
    double preampRate;
};
OversamplingChoice chooseOversampling(double fs);

class AmpChannel {
  public:
    AmpChannel();
    ~AmpChannel();
    AmpChannel(const AmpChannel&) = delete;
    AmpChannel& operator=(const AmpChannel&) = delete;

    enum Parameter {
        kOn = 0,
        kInvert = 1,
        kCompressorOn = 2,
        kAmount = 3,
        kAttack = 4,
        kGain = 5,
        kBoost = 6,
        kBass = 7,
        kMids = 8,
        kMidsFrequency = 9,
        kTreble = 10,
        kDrive = 11,
        kClip = 12
    };
    // 0 on, 1 invert, 2 compressor on, 3 amount, 4 attack, 5 gain, 6 boost,
    // 7 bass, 8 mids, 9 mids frequency, 10 treble, 11 drive, 12 clip; all
    // normalised 0..1. Other indices are ignored.
    void setParameter(unsigned index, double x);
    // Ignored for rates <= 0 or the current rate; re-tunes and warms up.
    void setSampleRate(double fs);
    // Processes a mono block in place.
    void process(double* block, int count);
    // a.process(blockA, count) then b.process(blockB, count), stage by stage
    // side by side, so that the two channels' recursions overlap.
    static void processPair(AmpChannel& a, double* blockA, AmpChannel& b, double* blockB,
                            int count);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the signal state (filters, envelopes, oversampling history,
    // meters) and settles the tube stages again; settings stay.
    void clearState();

    // Level after the compressor: LED reading with thresholds 0 dB and -9 dB.
    double getLevelMeter() const;
    // Channel output: LED reading with thresholds -1 dB and -6 dB.
    double getOutputMeter() const;

    double sampleRate() const { return sampleRate_; }
    int factor() const { return factor_; }
    // On/off switch; its dry copy stays silent.
    const ModuleBase& base() const { return base_; }
    // +1 or -1.
    double sign() const { return sign_; }
    const Compressor& compressor() const { return compressor_; }
    const GainNetwork& gainNetwork() const { return gainNetwork_; }
    const TubeStage& preamp() const { return preamp_; }
    const Biquad& bass() const { return bass_; }
    const Biquad& mids() const { return mids_; }
    const Biquad& treble() const { return treble_; }
    const TubeStage& powerAmp() const { return powerAmp_; }

  private:
    void warmUp();
    void processPiece(double* block, int count);
    // The stages of process(): sizing and the silent off state (false when
    // off), everything before the raised rate, the interpolator, preamp and
    // decimator (in one pass when the preamp is steady), the interpolator and
    // decimator alone, the end.
    bool prepare(double* block, int count);
    void front(double* block, int count);
    void raisedRate(double* block, int count);
    void upsample(double* block, int count);
    void decimate(double* block, int count);
    void finish(double* block, int count);

    double sampleRate_ = 0.0;
    // Grows to the longest block seen (times the factor), never shrinks.
    SampleBuffer oversampled_;
    int blockCapacity_ = 1;
    int interpolationIndex_ = 0;
    int decimationIndex_ = 0;
    double interpolationRing_[kOversamplingFirLength] = {};
    double decimationRing_[kOversamplingFirLength] = {};
    int factor_ = 4;
    double interpolationGain_ = 4.0;
    ModuleBase base_;
    double sign_ = 1.0;
    Compressor compressor_;
    GainNetwork gainNetwork_;
    TubeStage preamp_;
    Biquad bass_;
    Biquad mids_;
    Biquad treble_;
    TubeStage powerAmp_;
    // Written by the audio thread, read by the window's.
    Relaxed<double> levelMeter_{0.0};
    Relaxed<double> outputMeter_{0.0};
    double meterDecay_ = 0.0;
};

}  // namespace flm

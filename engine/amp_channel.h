// One complete amplifier channel: compressor, gain network, a tube preamp
// oversampled through a shared 64-tap FIR, tone filters, a tube power amp,
// polarity, two level meters and a fade to silence when switched off.
#pragma once

#include <memory>

#include "engine/biquad.h"
#include "engine/dynamics.h"
#include "engine/gain_network.h"
#include "engine/module_base.h"
#include "engine/oversampling_fir.h"
#include "engine/tube_stage.h"

namespace flm {

// Oversampling factor and the rate the preamp is designed for at a host rate.
struct OversamplingChoice {
    int factor;
    double preampRate;
};
OversamplingChoice chooseOversampling(double fs);

// LED reading 0, 1/3, 2/3 or 1 of a held power: above t1 dB, above t2 dB,
// above -20 dB, or below (and for 0 or not a number).
double ledReading(double level, double t1, double t2);

class AmpChannel {
  public:
    AmpChannel();
    ~AmpChannel();
    AmpChannel(const AmpChannel&) = delete;
    AmpChannel& operator=(const AmpChannel&) = delete;

    // 0 on, 1 invert, 2 compressor on, 3 amount, 4 attack, 5 gain, 6 boost,
    // 7 bass, 8 mids, 9 mids frequency, 10 treble, 11 drive, 12 clip; all
    // normalised 0..1. Other indices are ignored.
    void setParameter(unsigned index, double x);
    // Ignored for rates <= 0 or the current rate; re-tunes and warms up.
    void setSampleRate(double fs);
    // Processes a mono block in place.
    void process(double* block, int count);

    // Level after the compressor: LED reading with thresholds 0 dB and -9 dB.
    double getLevelMeter() const;
    // Channel output: LED reading with thresholds -1 dB and -6 dB.
    double getOutputMeter() const;

  private:
    void warmUp();

    double sampleRate_ = 0.0;
    std::unique_ptr<double[]> oversampled_;
    int interpolationIndex_ = 0;
    int decimationIndex_ = 0;
    double interpolationRing_[kOversamplingFirLength] = {};
    double decimationRing_[kOversamplingFirLength] = {};
    int factor_ = 4;
    int oversampledLength_ = 0;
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
    double levelMeter_ = 0.0;
    double outputMeter_ = 0.0;
    double meterDecay_ = 0.0;
};

}  // namespace flm

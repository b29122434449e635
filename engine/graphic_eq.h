// Twelve-band graphic equaliser with a level control: twelve peaking
// Biquads at fixed centres with Q 0.5 and one gain-only Biquad, so every gain
// change glides through the Biquads' coefficient crossfade.
#pragma once

#include "engine/biquad.h"
#include "engine/module_base.h"

namespace flm {

class GraphicEq {
  public:
    static constexpr int kBandCount = 12;
    // Centre frequencies of bands 1 to 12, in Hz.
    static const double kCentres[kBandCount];

    // On, every band and the level at 0 dB, 44100 Hz.
    GraphicEq();

    enum Parameter {
        kOn = 0,
        kBand1 = 1,
        kBand2,
        kBand3,
        kBand4,
        kBand5,
        kBand6,
        kBand7,
        kBand8,
        kBand9,
        kBand10,
        kBand11,
        kBand12,
        kLevel = 13
    };
    // 0 on/off (>= 0.5 on), 1 to 12 band gain in dB, 13 level in dB; others
    // ignored. Gains have no range limits; a repeated value changes nothing.
    void setParameter(unsigned index, double x);
    // Ignores rates <= 0 or equal to the current one.
    void setSampleRate(double fs);
    // Equalises count samples in place.
    void process(double* block, int count);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the signal state (the filter history), keeping the settings.
    void clearState();

    bool on() const { return on_ != 0; }
    // Stored gain of band 1..12 (dB).
    double bandGain(int band) const { return bandGains_[band - 1]; }
    double level() const { return level_; }
    double sampleRate() const { return sampleRate_; }
    // Filter of band 1..12.
    const Biquad& band(int band) const { return bands_[band - 1]; }
    const Biquad& levelFilter() const { return levelFilter_; }
    const ModuleBase& base() const { return base_; }

  private:
    ModuleBase base_;
    unsigned char on_ = 1;
    double bandGains_[kBandCount] = {};
    double level_ = 0.0;
    Biquad bands_[kBandCount];
    Biquad levelFilter_;
    double sampleRate_ = 0.0;
};

}  // namespace flm

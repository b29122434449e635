// Dynamics: the compressor at the head of each amp channel. It follows the
// rectified signal with separate attack and release times and applies one of
// two gain laws to the envelope.
#pragma once

#include <cmath>

#include "engine/coefficient_crossfade.h"
#include "engine/denormal.h"
#include "engine/module_base.h"

namespace flm {

// One designed coefficient set of the compressor, with its envelope.
struct CompressorSet {
    int law = 1;            // 0 power, 1 rational
    double exponent = 0.0;  // law 0: gain = e^exponent
    double b = 0.0;         // law 1: gain = b / (e + a)
    double a = 0.0;
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    double env = 0.0;
};

// One-pole coefficient that covers half the distance in the given time; 1 for a time of 0.
double compressorTimeCoefficient(double seconds, double fs);
// Designs the gain law and envelope coefficients; leaves env at 0.
CompressorSet designCompressor(int law, double amount, double attack, double release, double fs);
// The per-sample pieces, inline so that a loop over a set copied into locals
// keeps its envelope in a register: the envelope's recursion is what the
// loop's time is made of.
// Gain for an envelope value: 1 above 1, 0 at or below 0, else the set's law.
inline double compressorGain(const CompressorSet& set, double env) {
    if (env > 1.0) {
        return 1.0;
    }
    if (env <= 0.0) {
        return 0.0;
    }
    return set.law == 0 ? std::pow(env, set.exponent) : set.b / (env + set.a);
}
// One envelope step towards |x|.
inline void compressorEnvelopeStep(CompressorSet& set, double x) {
    const double r = std::fabs(x);
    const double d = denormalGuard(r - set.env);
    const double c = set.env < r ? set.attackCoeff : set.releaseCoeff;
    set.env = denormalGuard(set.env + c * d);
}

class Compressor {
  public:
    Compressor();

    enum Parameter { kOn = 0, kLaw = 1, kAmount = 2, kAttack = 3, kRelease = 4 };
    // 0 on/off, 1 law (rounded, 0 or 1), 2 amount 0..1, 3 attack s, 4 release s.
    // Rejected values and other indices change nothing.
    void setParameter(unsigned index, double x);
    // Ignored for rates <= 0 or the current rate.
    void setSampleRate(double fs);
    // Compresses count samples in place; redesigns at block start when dirty.
    void process(double* block, int count);
    // a.process(blockA, count) then b.process(blockB, count); when both are
    // steady their envelopes run in one loop.
    static void processPair(Compressor& a, double* blockA, Compressor& b, double* blockB,
                            int count);
    // On, not switching and not changing design: only the current set runs.
    bool steady() const;
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the envelopes, keeping the settings.
    void clearState();

    bool on() const { return on_ != 0; }
    int law() const { return law_; }
    double amount() const { return amount_; }
    double attack() const { return attack_; }
    double release() const { return release_; }
    double sampleRate() const { return sampleRate_; }
    bool crossfading() const { return sets_.crossfading(); }
    bool dirty() const { return sets_.dirty(); }
    // The set heard in steady state.
    const CompressorSet& currentSet() const { return sets_.current(); }

  private:
    // Designs the set from the present values, keeping its envelope.
    void design(CompressorSet& set) const;

    unsigned char on_ = 1;
    int law_ = 1;
    double amount_ = 0.5;
    double attack_ = 0.001;
    double release_ = 0.25;
    double sampleRate_ = 0.0;
    CoefficientCrossfade<CompressorSet> sets_;
    ModuleBase base_;
};

}  // namespace flm

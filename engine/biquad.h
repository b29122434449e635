// The engine's general-purpose second-order filter: fourteen designs from a
// frequency, a Q and a gain, two coefficient sets with a 31 ms crossfade on
// every design change, and a 20 ms on/off ramp.
#pragma once

#include "engine/coefficient_crossfade.h"
#include "engine/denormal.h"
#include "engine/module_base.h"

namespace flm {

// Filter types, in the order of the type parameter.
enum BiquadType {
    kBiquadGain = 0,
    kBiquadLowPass1 = 1,
    kBiquadHighPass1 = 2,
    kBiquadLowShelf1 = 3,
    kBiquadHighShelf1 = 4,
    kBiquadAllPass1 = 5,
    kBiquadLowPass2 = 6,
    kBiquadHighPass2 = 7,
    kBiquadBandPass2 = 8,
    kBiquadNotch2 = 9,
    kBiquadPeaking2 = 10,
    kBiquadLowShelf2 = 11,
    kBiquadHighShelf2 = 12,
    kBiquadAllPass2 = 13,
    kBiquadTypeCount = 14
};

// Transfer function (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
struct BiquadRawCoefficients {
    double b0, b1, b2, a0, a1, a2;
};

// Normalised by a0, feedback stored negated; y = na1 y1 + na2 y2 + b0 x + b1 x1 + b2 x2.
struct BiquadCoefficients {
    double b0, b1, b2, na1, na2;
};

// Raw design of one type (0..13; others give a unity pass). Types 6 to 13 are
// the audio-EQ cookbook; types 1 to 5 are first-order bilinear transforms.
BiquadRawCoefficients designBiquadRaw(int type, double frequency, double q, double gainDb,
                                      double sampleRate);
// Divides by a0, negates the feedback terms and flushes tiny values to 0.
BiquadCoefficients normaliseBiquad(const BiquadRawCoefficients& raw);
// normaliseBiquad(designBiquadRaw(...)).
BiquadCoefficients designBiquad(int type, double frequency, double q, double gainDb,
                                double sampleRate);

// One coefficient set and its direct-form I state.
struct BiquadSet {
    BiquadCoefficients c;
    double x1, x2, y1, y2;
};

// One sample x through a set: the five-term sum in the order of
// BiquadCoefficients, guarded, then the state moved on.
inline double biquadStep(BiquadSet& s, double x) {
    double y = s.c.na1 * s.y1 + s.c.na2 * s.y2 + s.c.b0 * x + s.c.b1 * s.x1 + s.c.b2 * s.x2;
    y = denormalGuard(y);
    s.y2 = s.y1;
    s.y1 = y;
    s.x2 = s.x1;
    s.x1 = x;
    return y;
}

struct BiquadLane;
void processBiquadLanes(const BiquadLane* lanes, int laneCount, int count);

class Biquad {
  public:
    // Low-pass at 1000 Hz, Q 0.7071, 0 dB, 44100 Hz; both sets designed, and
    // left dirty so the first block fades to whatever the owner set since.
    Biquad();

    enum Parameter { kOn = 0, kType = 1, kFrequency = 2, kQ = 3, kGainDb = 4 };
    // 0 on/off (>= 0.5 on), 1 type (rounded), 2 frequency in Hz (0 < f < fs/2),
    // 3 Q (> 0), 4 gain in dB. Rejected or repeated values change nothing.
    void setParameter(unsigned index, double x);
    // setParameter for indices 0 to 4 in order.
    void setAllParameters(bool on, int type, double frequency, double q, double gainDb);
    // Ignores rates <= 0 or equal to the current one; pulls a frequency at or
    // above fs/2 down to 0.499 fs. The next block redesigns.
    void setSampleRate(double fs);
    // Filters count samples in place.
    void process(double* block, int count);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the signal state (the filter history), keeping the settings.
    void clearState();

    int type() const { return type_; }
    double frequency() const { return frequency_; }
    double q() const { return q_; }
    double gainDb() const { return gainDb_; }
    double sampleRate() const { return sampleRate_; }
    // Coefficients of the set heard in steady state.
    const BiquadCoefficients& coefficients() const { return sets_.current().c; }
    const CoefficientCrossfade<BiquadSet>& sets() const { return sets_; }
    const ModuleBase& base() const { return base_; }
    bool dirty() const { return sets_.dirty(); }
    bool crossfading() const { return sets_.crossfading(); }
    // On, not switching and not changing design: process() would only run
    // the current set, so a caller may run that set itself.
    bool steady() const;
    // That set, for a caller running it with biquadStep; the caller also
    // reserves each block's length, as process() would.
    BiquadSet& steadySet() { return sets_.current(); }

  private:
    friend void processBiquadLanes(const BiquadLane* lanes, int laneCount, int count);

    void design(BiquadSet& s) const;

    int type_ = kBiquadLowPass2;
    double frequency_ = 1000.0;
    double q_ = 0.7071;
    double gainDb_ = 0.0;
    double sampleRate_ = 0.0;
    CoefficientCrossfade<BiquadSet> sets_;
    ModuleBase base_;
};

// One filter of a side-by-side run over a block: the filter works on buffer
// lag samples behind the run's clock.
struct BiquadLane {
    Biquad* filter;
    double* buffer;
    int lag;
};

// The same result as calling lanes[k].filter->process(buffer, count) for k in
// order. Lanes on one buffer must be listed in chain order with rising lags;
// when every filter is steady, one pass over the samples runs them all, the
// later stages of a chain following the earlier ones by their lag, so their
// recursions overlap instead of waiting on each other.
void processBiquadLanes(const BiquadLane* lanes, int laneCount, int count);

}  // namespace flm

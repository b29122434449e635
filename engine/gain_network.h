// The passive network around a channel's gain pot, as a linear filter of
// order 1 to 3 whose analogue coefficients are polynomials in the pot squared,
// made digital by the bilinear transform prewarped at 1000 Hz.
#pragma once

#include "engine/coefficient_crossfade.h"

namespace flm {

constexpr int kGainNetworkTopologies = 6;
constexpr int kGainNetworkMaxOrder = 3;

// Analogue prototype H(s) = sum N_k s^k / sum D_k s^k at one pot position.
struct GainNetworkAnalog {
    int order = 0;
    double n[kGainNetworkMaxOrder + 1] = {};
    double d[kGainNetworkMaxOrder + 1] = {};
};

// Digital coefficients, a0 = 1 implied; the feedback ones stored negated.
struct GainNetworkCoefficients {
    double na[kGainNetworkMaxOrder] = {};  // -a1, -a2, -a3
    double b[kGainNetworkMaxOrder + 1] = {};
};

// One set: coefficients and the last three outputs and inputs.
struct GainNetworkSet {
    GainNetworkCoefficients k;
    double y[kGainNetworkMaxOrder] = {};
    double x[kGainNetworkMaxOrder] = {};
};

// The prototype of topology 0..5 with P = pot^2.
GainNetworkAnalog gainNetworkAnalog(int topology, double potSquared);
// Bilinear transform with the constant prewarped so that 1000 Hz maps exactly.
GainNetworkCoefficients bilinearGainNetwork(const GainNetworkAnalog& analog, double fs);

class GainNetwork {
  public:
    GainNetwork();

    enum Parameter { kTopology = 0, kPot = 1 };
    // 0 topology (rounded, 0..5; re-setting the same one still redesigns),
    // 1 pot position 0..1. Other indices and out-of-range values are ignored.
    void setParameter(unsigned index, double value);
    void setAllParameters(int topology, double pot);
    // Ignored for rates <= 0 or the current rate.
    void setSampleRate(double rate);
    // Filters count samples in place; redesigns at block start when dirty.
    void process(double* buffer, int count);
    // a.process(bufferA, count) then b.process(bufferB, count); with no
    // change pending or fading in either, both recursions share one loop.
    static void processPair(GainNetwork& a, double* bufferA, GainNetwork& b, double* bufferB,
                            int count);
    // Clears the signal state (the filter history), keeping the settings.
    void clearState();

    int topology() const { return topology_; }
    double pot() const { return pot_; }
    double sampleRate() const { return sampleRate_; }
    bool crossfading() const { return sets_.crossfading(); }
    bool dirty() const { return sets_.dirty(); }
    // The coefficients heard in steady state.
    const GainNetworkCoefficients& currentCoefficients() const { return sets_.current().k; }

  private:
    void design(GainNetworkSet& set) const;

    int topology_ = 0;
    double pot_ = 0.0;
    double potSquared_ = 0.0;
    double sampleRate_ = 0.0;
    CoefficientCrossfade<GainNetworkSet> sets_;
};

}  // namespace flm

// The passive network around a channel's gain pot, as a linear filter of
// order 1 to 3 whose analogue coefficients are polynomials in the pot squared,
// made digital by the bilinear transform prewarped at 1000 Hz.
#pragma once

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

// The prototype of topology 0..5 with P = pot^2.
GainNetworkAnalog gainNetworkAnalog(int topology, double potSquared);
// Bilinear transform with the constant prewarped so that 1000 Hz maps exactly.
GainNetworkCoefficients bilinearGainNetwork(const GainNetworkAnalog& analog, double fs);

class GainNetwork {
  public:
    GainNetwork();

    // 0 topology (rounded, 0..5; re-setting the same one still redesigns),
    // 1 pot position 0..1. Other indices and out-of-range values are ignored.
    void setParameter(unsigned index, double value);
    void setAllParameters(int topology, double pot);
    // Ignored for rates <= 0 or the current rate.
    void setSampleRate(double rate);
    // Filters count samples in place; redesigns at block start when dirty.
    void process(double* buffer, int count);

    int topology() const { return topology_; }
    double pot() const { return pot_; }
    double sampleRate() const { return fs_; }
    bool crossfading() const { return crossfading_ != 0; }
    bool dirty() const { return dirty_ != 0; }
    // The set heard in steady state.
    GainNetworkCoefficients currentCoefficients() const;

  private:
    void design();
    double processSet(int s, double x);

    int topology_ = 0;
    double pot_ = 0.0;
    double potSquared_ = 0.0;
    double fs_ = 0.0;

    // Per-set values, indexed by set number.
    double na1_[2] = {};
    double na2_[2] = {};
    double na3_[2] = {};
    double b0_[2] = {};
    double b1_[2] = {};
    double b2_[2] = {};
    double b3_[2] = {};
    double y1_[2] = {};
    double y2_[2] = {};
    double y3_[2] = {};
    double x1_[2] = {};
    double x2_[2] = {};
    double x3_[2] = {};

    double step_ = 0.0;
    double position_ = 0.0;
    int current_ = 0;
    int previous_ = 1;
    unsigned char crossfading_ = 0;
    unsigned char dirty_ = 0;
};

}  // namespace flm

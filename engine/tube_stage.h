// Saturating tube amplifier element: gain, a curve with a straight middle and
// two rational knees, removal of the resting level, optional inversion and an
// optional first-order feedback loop solved exactly per sample.
#pragma once

#include "engine/module_base.h"

namespace flm {

// The stage's transfer curve in shifted form, F(u) = f(u) - p with F(0) = 0.
struct TubeCurve {
    double lo = 0.0;  // knee points of the base curve
    double hi = 0.0;
    double w0 = 0.0;  // input at which the base curve reaches the operating point
    double p = 0.0;
    double loShift = 0.0;  // lo - w0
    double hiShift = 0.0;  // hi - w0
    double a = 0.0;        // lo^2 + w0
    double b = 0.0;        // 2 lo + 1 - w0
    double c = 0.0;        // hi^2 - w0
    double d = 0.0;        // 1 - 2 hi + w0
};

// Knees at (1 - h) q -/+ h; the resting offset puts the operating point p at u = 0.
TubeCurve designTubeCurve(double h, double q, double p);
// The base curve f0(v): straight between the knees, rational towards -1 and +1.
double tubeBaseCurve(double h, double q, double v);

// F(u); a u exactly on a knee takes the straight piece.
inline double tubeCurve(const TubeCurve& k, double u) {
    if (u < k.loShift) {
        return (u + k.a) / (k.b - u) - k.p;
    }
    if (u > k.hiShift) {
        return (u - k.c) / (u + k.d) - k.p;
    }
    return u + k.w0 - k.p;
}

class TubeStage {
  public:
    TubeStage();

    // 0 on, 1 gain (negative also inverts), 2 invert, 3 half-width, 4 centre,
    // 5 operating point, 6 feedback, 7 feedback level dB, 8 feedback corner Hz,
    // 9 gain dB. Out-of-range values are ignored.
    void setParameter(unsigned index, double value);
    // Ignored for rates <= 0 or the current rate; keeps the corner below fs / 2.
    void setSampleRate(double rate);
    // Processes count samples in place; redesigns at block start when dirty.
    void process(double* buffer, int count);

    double gain() const { return g_; }
    bool inverted() const { return invert_ != 0; }
    double halfWidth() const { return h_; }
    double centre() const { return q_; }
    double operatingPoint() const { return p_; }
    bool feedback() const { return feedback_ != 0; }
    double feedbackLevelDb() const { return feedbackDb_; }
    double feedbackCorner() const { return corner_; }
    double sampleRate() const { return fs_; }
    bool crossfading() const { return crossfading_ != 0; }
    bool dirty() const { return dirty_ != 0; }
    int currentSet() const { return current_; }

  private:
    void design();
    double processSet(int s, double x);

    unsigned char on_ = 1;
    double g_ = 50.0;
    unsigned char invert_ = 1;
    double h_ = 0.9;
    double q_ = 0.0;
    double p_ = 0.0;
    unsigned char feedback_ = 1;
    double feedbackDb_ = -6.0;
    double corner_ = 1000.0;

    // Per-set values, indexed by set number.
    unsigned char setInvert_[2] = {};
    unsigned char setFeedback_[2] = {};
    double setG_[2] = {};
    double setP_[2] = {};
    double setC_[2] = {};
    double fs_ = 0.0;
    TubeCurve curve_[2];
    double zPrev_[2] = {};
    double z_[2] = {};
    double yPrev_[2] = {};
    double y_[2] = {};
    // Branch choice: lower if N + yl > s x + zl; upper if s x + zu > N + xu.
    double s_[2] = {};
    double zl_[2] = {};
    double zu_[2] = {};
    double w_[2] = {};  // feedback filter pole
    double v_[2] = {};  // feedback filter input weight
    double yl_[2] = {};
    double xu_[2] = {};
    double halfInvK_[2] = {};     // 1 / (2 K)
    double negHalfInvK_[2] = {};  // -1 / (2 K)
    double negK_[2] = {};
    double negG_[2] = {};
    // Quadratic coefficients: b = b0 - g x - K N, discriminant b^2 - 4 K c.
    double lowerB0_[2] = {};  // B' + K V (p + 1)
    double upperB0_[2] = {};  // -D' + K V (p - 1)
    double fourK_[2] = {};
    double vp_[2] = {};  // V p
    double va_[2] = {};  // V A'
    double vc_[2] = {};  // V C'
    // Straight branch: z = L N + L V g x + (w0 - p) L V.
    double straightL_[2] = {};
    double straightLvg_[2] = {};
    double straightOffset_[2] = {};

    double step_ = 0.0;
    double position_ = 0.0;
    int current_ = 0;
    int previous_ = 1;
    unsigned char crossfading_ = 0;
    unsigned char dirty_ = 0;
    ModuleBase base_;
};

}  // namespace flm

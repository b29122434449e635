// Saturating tube amplifier element: gain, a curve with a straight middle and
// two rational knees, removal of the resting level, optional inversion and an
// optional first-order feedback loop solved exactly per sample.
#pragma once

#include <cmath>

#include "engine/coefficient_crossfade.h"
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

// One coefficient set of the stage with its running state.
struct TubeStageSet {
    unsigned char invert = 0;
    unsigned char feedback = 0;
    double g = 0.0;
    double p = 0.0;
    double c = 0.0;  // feedback coefficient: u = g (x - c z)
    TubeCurve curve;
    double zPrev = 0.0;  // feedback filter output z and curve output y,
    double z = 0.0;      // each with its value from the previous sample
    double yPrev = 0.0;
    double y = 0.0;
    // Branch choice: lower if N + yl > s x + zl; upper if s x + zu > N + xu.
    double s = 0.0;
    double zl = 0.0;
    double zu = 0.0;
    double w = 0.0;  // feedback filter pole
    double v = 0.0;  // feedback filter input weight
    double yl = 0.0;
    double xu = 0.0;
    double halfInvK = 0.0;     // 1 / (2 K)
    double negHalfInvK = 0.0;  // -1 / (2 K)
    double negK = 0.0;
    // Quadratic coefficients: b = b0 - g x - K N, discriminant b^2 - 4 K c.
    double lowerB0 = 0.0;  // B' + K V (p + 1)
    double upperB0 = 0.0;  // -D' + K V (p - 1)
    double fourK = 0.0;
    double vp = 0.0;  // V p
    double va = 0.0;  // V A'
    double vc = 0.0;  // V C'
    // Straight branch: z = L N + L V g x + (w0 - p) L V.
    double straightL = 0.0;
    double straightLvg = 0.0;
    double straightOffset = 0.0;
};

// One output sample of a set: the static map, or the feedback loop solved in
// closed form (at most one square root and one division).
double tubeStageSample(TubeStageSet& set, double x);

// tubeStageSample of a set without feedback (which keeps no state) over n
// samples in place; the same bits, several samples at a time.
void tubeStaticBlock(const TubeStageSet& set, double* block, int n);

// The feedback loop of a set solved for input x, from its state z (feedback
// filter output) and y (curve output), which it advances; returns the new y
// before any inversion.
inline __attribute__((always_inline)) double tubeFeedbackStep(const TubeStageSet& set, double& z,
                                                              double& y, double x) {
    const TubeCurve& k = set.curve;
    const double n = set.v * y + set.w * z;
    const double sx = set.s * x;
    const double gx = set.g * x;
    if (n + set.yl > sx + set.zl) {
        const double b = set.lowerB0 - gx + set.negK * n;
        const double c1 = (set.vp - n) * (k.b - gx) - set.v * gx - set.va;
        z = (std::sqrt(b * b - set.fourK * c1) - b) * set.halfInvK;
    } else if (sx + set.zu > n + set.xu) {
        const double b2 = set.upperB0 - gx + set.negK * n;
        const double c2 = (n - set.vp) * (gx + k.d) + set.v * gx - set.vc;
        z = (b2 + std::sqrt(b2 * b2 - set.fourK * c2)) * set.negHalfInvK;
    } else {
        z = set.straightL * n + set.straightLvg * x + set.straightOffset;
    }
    y = tubeCurve(k, set.g * (x - set.c * z));
    return y;
}

// One set's samples in a loop (tubeStageSample for each), with the running state in
// locals: kept in registers from sample to sample, where a set in memory
// would put a store and a load into every step of the recursion. store()
// writes the state back. A copy runs on from the same state; only one copy's
// state should be stored.
class TubeStageRunner {
  public:
    explicit TubeStageRunner(TubeStageSet& set)
        : set_(&set), zPrev_(set.zPrev), z_(set.z), yPrev_(set.yPrev), y_(set.y) {}

    inline __attribute__((always_inline)) double step(double x) {
        double y;
        if (!set_->feedback) {
            y = tubeCurve(set_->curve, set_->g * x);
        } else {
            zPrev_ = z_;
            yPrev_ = y_;
            y = tubeFeedbackStep(*set_, z_, y_, x);
        }
        return set_->invert ? -y : y;
    }

    void store() const {
        set_->zPrev = zPrev_;
        set_->z = z_;
        set_->yPrev = yPrev_;
        set_->y = y_;
    }

  private:
    TubeStageSet* set_;
    double zPrev_;
    double z_;
    double yPrev_;
    double y_;
};

// The body of tubeStageSample.
inline __attribute__((always_inline)) double tubeStageStep(TubeStageSet& set, double x) {
    TubeStageRunner run(set);
    const double y = run.step(x);
    run.store();
    return y;
}

class TubeStage {
  public:
    TubeStage();

    enum Parameter {
        kOn = 0,
        kGain = 1,
        kInvert = 2,
        kHalfWidth = 3,
        kCentre = 4,
        kOperatingPoint = 5,
        kFeedback = 6,
        kFeedbackDb = 7,
        kFeedbackCorner = 8,
        kGainDb = 9
    };
    // 0 on, 1 gain (negative also inverts), 2 invert, 3 half-width, 4 centre,
    // 5 operating point, 6 feedback, 7 feedback level dB, 8 feedback corner Hz,
    // 9 gain dB. Out-of-range values are ignored.
    void setParameter(unsigned index, double value);
    // Ignored for rates <= 0 or the current rate; keeps the corner below fs / 2.
    void setSampleRate(double rate);
    // Processes count samples in place; redesigns at block start when dirty.
    void process(double* buffer, int count);
    // a.process(bufferA, count) then b.process(bufferB, count); when both
    // stages are steady their samples are computed in one loop, so that the
    // two feedback recursions overlap.
    static void processPair(TubeStage& a, double* bufferA, TubeStage& b, double* bufferB,
                            int count);
    // On, not switching and not changing design: only the current set runs.
    bool steady() const;
    // When steady(), makes the room process() would for count samples and
    // returns the current set, for the caller to run (TubeStageRunner) in
    // place of process(count); otherwise nullptr, and process() must run.
    TubeStageSet* steadySet(int count);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // The same as rounds pairs of one-sample blocks +level, -level through
    // process(), outputs dropped; once steady, without the calls.
    void settle(double level, int rounds);
    // Clears the feedback and curve history, keeping the settings.
    void clearState();

    double gain() const { return g_; }
    bool inverted() const { return invert_ != 0; }
    double halfWidth() const { return h_; }
    double centre() const { return q_; }
    double operatingPoint() const { return p_; }
    bool feedback() const { return feedback_ != 0; }
    double feedbackLevelDb() const { return feedbackDb_; }
    double feedbackCorner() const { return corner_; }
    double sampleRate() const { return sampleRate_; }
    bool crossfading() const { return sets_.crossfading(); }
    bool dirty() const { return sets_.dirty(); }
    int currentSet() const { return sets_.currentIndex(); }

  private:
    void design(TubeStageSet& set) const;

    unsigned char on_ = 1;
    double g_ = 50.0;
    unsigned char invert_ = 1;
    double h_ = 0.9;
    double q_ = 0.0;
    double p_ = 0.0;
    unsigned char feedback_ = 1;
    double feedbackDb_ = -6.0;
    double corner_ = 1000.0;
    double sampleRate_ = 0.0;
    CoefficientCrossfade<TubeStageSet> sets_;
    ModuleBase base_;
};

}  // namespace flm

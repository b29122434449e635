#include "engine/tube_stage.h"

#include <cmath>

namespace flm {

namespace {

// Timing of the coefficient crossfade: the old set alone for 1 ms, then 20 ms.
constexpr double kCrossfadeStart = 1.05;
constexpr double kCrossfadeSeconds = 0.02;
// Branch constants for K = 0: every sample takes the straight branch.
constexpr double kNever = 1e100;

}  // namespace

TubeCurve designTubeCurve(double h, double q, double p) {
    TubeCurve k;
    k.lo = (1.0 - h) * q - h;
    k.hi = (1.0 - h) * q + h;
    k.p = p;
    if (p < k.lo) {
        k.w0 = ((2.0 * k.lo + 1.0) * p - k.lo * k.lo) / (p + 1.0);
    } else if (p > k.hi) {
        k.w0 = ((1.0 - 2.0 * k.hi) * p + k.hi * k.hi) / (1.0 - p);
    } else {
        k.w0 = p;
    }
    k.loShift = k.lo - k.w0;
    k.hiShift = k.hi - k.w0;
    k.a = k.lo * k.lo + k.w0;
    k.b = 2.0 * k.lo + 1.0 - k.w0;
    k.c = k.hi * k.hi - k.w0;
    k.d = 1.0 - 2.0 * k.hi + k.w0;
    return k;
}

double tubeBaseCurve(double h, double q, double v) {
    const double lo = (1.0 - h) * q - h;
    const double hi = (1.0 - h) * q + h;
    if (v < lo) {
        return (v + lo * lo) / (2.0 * lo + 1.0 - v);
    }
    if (v > hi) {
        return (v - hi * hi) / (v + 1.0 - 2.0 * hi);
    }
    return v;
}

TubeStage::TubeStage() : sets_(kCrossfadeStart, kCrossfadeSeconds) {
    setSampleRate(44100.0);
    sets_.designBoth([this](TubeStageSet& set) { design(set); });
}

void TubeStage::setParameter(unsigned index, double value) {
    switch (index) {
        case kOn:
            on_ = value >= 0.5 ? 1 : 0;
            base_.setEnabled(on_ ? 1.0 : 0.0);
            return;
        case kGain:
            if (value == g_) {
                return;
            }
            if (value < 0.0) {
                invert_ = 1;
                value = -value;
            }
            g_ = value;
            break;
        case kInvert: {
            const unsigned char invert = value >= 0.5 ? 1 : 0;
            if (invert == invert_) {
                return;
            }
            invert_ = invert;
            break;
        }
        case kHalfWidth:
            if (!takeChange(h_, value, value >= 0.0 && value <= 1.0)) {
                return;
            }
            break;
        case kCentre:
            if (!takeChange(q_, value, value >= -1.0 && value <= 1.0)) {
                return;
            }
            break;
        case kOperatingPoint:
            if (!takeChange(p_, value, value > -1.0 && value < 1.0)) {
                return;
            }
            break;
        case kFeedback: {
            const unsigned char feedback = value >= 0.5 ? 1 : 0;
            if (feedback == feedback_) {
                return;
            }
            feedback_ = feedback;
            break;
        }
        case kFeedbackDb:
            if (!takeChange(feedbackDb_, value, value < 0.0)) {
                return;
            }
            break;
        case kFeedbackCorner:
            if (!takeChange(corner_, value, value > 0.0 && value < sampleRate_ * 0.5)) {
                return;
            }
            break;
        case kGainDb:
            setParameter(kGain, std::pow(10.0, value * 0.05));
            return;
        default:
            return;
    }
    sets_.markDirty();
}

void TubeStage::setSampleRate(double rate) {
    if (!(rate > 0.0) || rate == sampleRate_) {
        return;
    }
    sampleRate_ = rate;
    if (rate * 0.5 <= corner_) {
        corner_ = 0.499 * rate;
    }
    base_.setSampleRate(rate);
    sets_.markDirty();
    sets_.setSampleRate(rate);
}

void TubeStage::design(TubeStageSet& set) const {
    set = TubeStageSet();
    const TubeCurve& k = set.curve = designTubeCurve(h_, q_, p_);
    set.invert = invert_;
    set.feedback = feedback_;
    set.g = g_;
    set.p = p_;

    const double t = std::pow(10.0, feedbackDb_ / 20.0);
    const double c = g_ == 0.0 ? 0.0 : 1.0 / (t * g_) - 1.0 / g_;
    const double bigK = c * g_;
    set.c = c;

    const double kk = std::acos(-1.0) * corner_ / sampleRate_;
    const double w = (1.0 - kk) / (1.0 + kk);
    const double v = kk / (1.0 + kk);
    set.w = w;
    set.v = v;

    if (bigK > 0.0) {
        set.s = g_ / bigK;
        set.zl = -k.loShift / bigK;
        set.zu = -k.hiShift / bigK;
        set.yl = v * (k.lo - p_);
        set.xu = v * (k.hi - p_);
        set.halfInvK = 1.0 / (2.0 * bigK);
        set.negHalfInvK = -1.0 / (2.0 * bigK);
    } else {
        set.s = 0.0;
        set.zl = kNever;
        set.zu = -kNever;
        set.yl = -kNever;
        set.xu = kNever;
    }
    set.negK = -bigK;
    set.lowerB0 = k.b + bigK * v * (p_ + 1.0);
    set.upperB0 = -k.d + bigK * v * (p_ - 1.0);
    set.fourK = 4.0 * bigK;
    set.vp = v * p_;
    set.va = v * k.a;
    set.vc = v * k.c;

    const double l = 1.0 / (1.0 + bigK * v);
    set.straightL = l;
    set.straightLvg = l * v * g_;
    set.straightOffset = (k.w0 - p_) * l * v;
}

double tubeStageSample(TubeStageSet& set, double x) {
    return tubeStageStep(set, x);
}

bool TubeStage::steady() const {
    return base_.active() && base_.enabled() && !base_.ramping() && !sets_.dirty() &&
           !sets_.crossfading();
}

TubeStageSet* TubeStage::steadySet(int count) {
    if (!steady()) {
        return nullptr;
    }
    // What process() does besides the samples: the dry copy's room, no redesign, no fade.
    base_.reserve(count);
    return &sets_.current();
}

void TubeStage::processPair(TubeStage& a, double* bufferA, TubeStage& b, double* bufferB,
                            int count) {
    if (!a.steady() || !b.steady()) {
        a.process(bufferA, count);
        b.process(bufferB, count);
        return;
    }
    // The dry copies process() would store need their room at the same moments.
    a.reserve(count);
    b.reserve(count);
    TubeStageRunner runA(a.sets_.current());
    TubeStageRunner runB(b.sets_.current());
    for (int i = 0; i < count; ++i) {
        bufferA[i] = runA.step(bufferA[i]);
        bufferB[i] = runB.step(bufferB[i]);
    }
    runA.store();
    runB.store();
}

void TubeStage::process(double* buffer, int count) {
    if (!base_.active()) {
        return;
    }
    // The dry copy serves only a switch fade; its room still grows as the copy would.
    if (base_.ramping() || !base_.enabled()) {
        base_.saveDry(buffer, count);
    } else {
        base_.reserve(count);
    }
    sets_.begin([this](TubeStageSet& set) { design(set); });
    sets_.process(
        buffer, count,
        [](TubeStageSet& set, double* block, int n) {
            TubeStageRunner run(set);
            for (int i = 0; i < n; ++i) {
                block[i] = run.step(block[i]);
            }
            run.store();
        },
        [](TubeStageSet& set, double x) { return tubeStageSample(set, x); });
    base_.crossfade(buffer, count);
}

void TubeStage::settle(double level, int rounds) {
    const int samples = 2 * rounds;
    for (int i = 0; i < samples; ++i) {
        // Once steady a one-sample block only steps the current set.
        if (TubeStageSet* set = steadySet(1)) {
            TubeStageRunner run(*set);
            for (; i < samples; ++i) {
                run.step(i % 2 == 0 ? level : -level);
            }
            run.store();
            return;
        }
        double s = i % 2 == 0 ? level : -level;
        process(&s, 1);
    }
}

bool TubeStage::reserve(int n) {
    return base_.reserve(n);
}

void TubeStage::clearState() {
    for (int k = 0; k < 2; ++k) {
        TubeStageSet& s = sets_.set(k);
        s.zPrev = s.z = s.yPrev = s.y = 0.0;
    }
    base_.clearState();
}

}  // namespace flm

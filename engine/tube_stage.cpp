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

TubeStage::TubeStage() {
    setSampleRate(44100.0);
    design();
    current_ = 1;
    previous_ = 0;
    design();
}

void TubeStage::setParameter(unsigned index, double value) {
    switch (index) {
        case 0:
            on_ = value >= 0.5 ? 1 : 0;
            base_.setEnabled(on_ ? 1.0 : 0.0);
            return;
        case 1:
            if (value == g_) {
                return;
            }
            if (value < 0.0) {
                invert_ = 1;
                value = -value;
            }
            g_ = value;
            break;
        case 2: {
            const unsigned char invert = value >= 0.5 ? 1 : 0;
            if (invert == invert_) {
                return;
            }
            invert_ = invert;
            break;
        }
        case 3:
            if (!(value >= 0.0 && value <= 1.0) || value == h_) {
                return;
            }
            h_ = value;
            break;
        case 4:
            if (!(value >= -1.0 && value <= 1.0) || value == q_) {
                return;
            }
            q_ = value;
            break;
        case 5:
            if (!(value > -1.0 && value < 1.0) || value == p_) {
                return;
            }
            p_ = value;
            break;
        case 6: {
            const unsigned char feedback = value >= 0.5 ? 1 : 0;
            if (feedback == feedback_) {
                return;
            }
            feedback_ = feedback;
            break;
        }
        case 7:
            if (!(value < 0.0) || value == feedbackDb_) {
                return;
            }
            feedbackDb_ = value;
            break;
        case 8:
            if (!(value > 0.0 && value < fs_ * 0.5) || value == corner_) {
                return;
            }
            corner_ = value;
            break;
        case 9:
            setParameter(1, std::pow(10.0, value * 0.05));
            return;
        default:
            return;
    }
    dirty_ = 1;
}

void TubeStage::setSampleRate(double rate) {
    if (!(rate > 0.0) || rate == fs_) {
        return;
    }
    fs_ = rate;
    if (rate * 0.5 <= corner_) {
        corner_ = 0.499 * rate;
    }
    base_.setSampleRate(rate);
    dirty_ = 1;
    step_ = 1.0 / (rate * kCrossfadeSeconds);
}

void TubeStage::design() {
    const int s = current_;
    const TubeCurve& k = curve_[s] = designTubeCurve(h_, q_, p_);
    setInvert_[s] = invert_;
    setFeedback_[s] = feedback_;
    setG_[s] = g_;
    setP_[s] = p_;

    const double t = std::pow(10.0, feedbackDb_ / 20.0);
    const double c = g_ == 0.0 ? 0.0 : 1.0 / (t * g_) - 1.0 / g_;
    const double bigK = c * g_;
    setC_[s] = c;

    const double kk = std::acos(-1.0) * corner_ / fs_;
    const double w = (1.0 - kk) / (1.0 + kk);
    const double v = kk / (1.0 + kk);
    w_[s] = w;
    v_[s] = v;

    if (bigK > 0.0) {
        s_[s] = g_ / bigK;
        zl_[s] = -k.loShift / bigK;
        zu_[s] = -k.hiShift / bigK;
        yl_[s] = v * (k.lo - p_);
        xu_[s] = v * (k.hi - p_);
        halfInvK_[s] = 1.0 / (2.0 * bigK);
        negHalfInvK_[s] = -1.0 / (2.0 * bigK);
    } else {
        s_[s] = 0.0;
        zl_[s] = kNever;
        zu_[s] = -kNever;
        yl_[s] = -kNever;
        xu_[s] = kNever;
        halfInvK_[s] = 0.0;
        negHalfInvK_[s] = 0.0;
    }
    negK_[s] = -bigK;
    negG_[s] = -g_;
    lowerB0_[s] = k.b + bigK * v * (p_ + 1.0);
    upperB0_[s] = -k.d + bigK * v * (p_ - 1.0);
    fourK_[s] = 4.0 * bigK;
    vp_[s] = v * p_;
    va_[s] = v * k.a;
    vc_[s] = v * k.c;

    const double l = 1.0 / (1.0 + bigK * v);
    straightL_[s] = l;
    straightLvg_[s] = l * v * g_;
    straightOffset_[s] = (k.w0 - p_) * l * v;

    zPrev_[s] = 0.0;
    z_[s] = 0.0;
    yPrev_[s] = 0.0;
    y_[s] = 0.0;
}

double TubeStage::processSet(int s, double x) {
    const TubeCurve& k = curve_[s];
    double y;
    if (!setFeedback_[s]) {
        y = tubeCurve(k, setG_[s] * x);
    } else {
        zPrev_[s] = z_[s];
        yPrev_[s] = y_[s];
        const double n = v_[s] * yPrev_[s] + w_[s] * zPrev_[s];
        const double sx = s_[s] * x;
        const double gx = setG_[s] * x;
        double z;
        if (n + yl_[s] > sx + zl_[s]) {
            const double b = lowerB0_[s] - gx + negK_[s] * n;
            const double c1 = (vp_[s] - n) * (k.b - gx) - v_[s] * gx - va_[s];
            z = (std::sqrt(b * b - fourK_[s] * c1) - b) * halfInvK_[s];
        } else if (sx + zu_[s] > n + xu_[s]) {
            const double b2 = upperB0_[s] - gx + negK_[s] * n;
            const double c2 = (n - vp_[s]) * (gx + k.d) + v_[s] * gx - vc_[s];
            z = (b2 + std::sqrt(b2 * b2 - fourK_[s] * c2)) * negHalfInvK_[s];
        } else {
            z = straightL_[s] * n + straightLvg_[s] * x + straightOffset_[s];
        }
        y = tubeCurve(k, setG_[s] * (x - setC_[s] * z));
        z_[s] = z;
        y_[s] = y;
    }
    return setInvert_[s] ? -y : y;
}

void TubeStage::process(double* buffer, int count) {
    if (!base_.active()) {
        return;
    }
    base_.saveDry(buffer, count);
    if (!crossfading_ && dirty_) {
        const int previous = previous_;
        current_ = previous;
        previous_ = 1 - previous;
        design();
        position_ = kCrossfadeStart;
        crossfading_ = 1;
        dirty_ = 0;
    }
    if (!crossfading_) {
        for (int i = 0; i < count; ++i) {
            buffer[i] = processSet(current_, buffer[i]);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const double x = buffer[i];
            const double yNew = processSet(current_, x);
            const double yOld = processSet(previous_, x);
            const double w = position_ < 1.0 ? position_ : 1.0;
            buffer[i] = (1.0 - w) * yNew + w * yOld;
            position_ -= step_;
            if (position_ < 0.0) {
                position_ = 0.0;
                crossfading_ = 0;
            }
        }
    }
    base_.crossfade(buffer, count);
}

}  // namespace flm

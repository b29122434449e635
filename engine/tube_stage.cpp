#include "engine/tube_stage.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void tubeStaticBlock(const TubeStageSet& set, double* block, int n) {
    const TubeCurve& k = set.curve;
    int i = 0;
#if defined(__SSE2__)
    // Two samples at a time, each knee's quotient and the straight piece
    // selected bitwise instead of branched on: the same bits, as a - b is
    // a + (-b) and B' - u is (-u) + B'. A straight sample divides by 1, so no
    // division by zero is raised for a value that is dropped.
    const __m128d g = _mm_set1_pd(set.g);
    const __m128d loShift = _mm_set1_pd(k.loShift);
    const __m128d hiShift = _mm_set1_pd(k.hiShift);
    const __m128d lowerNum = _mm_set1_pd(k.a);
    const __m128d upperNum = _mm_set1_pd(-k.c);
    const __m128d lowerDen = _mm_set1_pd(k.b);
    const __m128d upperDen = _mm_set1_pd(k.d);
    const __m128d w0 = _mm_set1_pd(k.w0);
    const __m128d p = _mm_set1_pd(k.p);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d flip = set.invert ? sign : _mm_setzero_pd();
    const auto pick = [](__m128d mask, __m128d a, __m128d b) {
        return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
    };
    for (; i + 2 <= n; i += 2) {
        const __m128d u = _mm_mul_pd(g, _mm_loadu_pd(block + i));
        const __m128d lo = _mm_cmplt_pd(u, loShift);
        const __m128d knee = _mm_or_pd(lo, _mm_cmpgt_pd(u, hiShift));
        const __m128d num = _mm_add_pd(u, pick(lo, lowerNum, upperNum));
        const __m128d den =
            _mm_add_pd(_mm_xor_pd(u, _mm_and_pd(lo, sign)), pick(lo, lowerDen, upperDen));
        const __m128d quotient = _mm_div_pd(num, pick(knee, den, one));
        const __m128d y = _mm_sub_pd(pick(knee, quotient, _mm_add_pd(u, w0)), p);
        _mm_storeu_pd(block + i, _mm_xor_pd(y, flip));
    }
#endif
    for (; i < n; ++i) {
        const double y = tubeCurve(k, set.g * block[i]);
        block[i] = set.invert ? -y : y;
    }
}

double tubeStageSample(TubeStageSet& set, double x) {
    return tubeStageStep(set, x);
}

namespace {

// One set alone over a block in place.
void runCurrent(TubeStageSet& set, double* block, int n) {
    if (!set.feedback) {
        tubeStaticBlock(set, block, n);
        return;
    }
    TubeStageRunner run(set);
    for (int i = 0; i < n; ++i) {
        block[i] = run.step(block[i]);
    }
    run.store();
}

}  // namespace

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
    TubeStageSet* setA = a.steadySet(count);
    TubeStageSet* setB = b.steadySet(count);
    if (setA == nullptr || setB == nullptr) {
        a.process(bufferA, count);
        b.process(bufferB, count);
        return;
    }
    if (!setA->feedback || !setB->feedback) {
        // A static stage keeps no state: no recursion to overlap with the other.
        runCurrent(*setA, bufferA, count);
        runCurrent(*setB, bufferB, count);
        return;
    }
    TubeStageRunner runA(*setA);
    TubeStageRunner runB(*setB);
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
    base_.saveDryForFade(buffer, count);
    sets_.begin([this](TubeStageSet& set) { design(set); });
    sets_.process(
        buffer, count, [](TubeStageSet& set, double* block, int n) { runCurrent(set, block, n); },
        [](TubeStageSet& set, double x) { return tubeStageSample(set, x); });
    base_.crossfade(buffer, count);
}

void TubeStage::settle(double level, int rounds) {
    const int samples = 2 * rounds;
    for (int i = 0; i < samples; ++i) {
        // Once steady a one-sample block only steps the current set.
        if (TubeStageSet* set = steadySet(1)) {
            if (!set->feedback) {
                return;  // a static set keeps no state to settle
            }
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

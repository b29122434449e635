#include "engine/biquad.h"

#include <cmath>

#include "engine/denormal.h"

namespace flm {

namespace {

// Intermediate terms shared by the designs.
struct Terms {
    double c;      // cos w, w = 2 pi f / fs
    double alpha;  // sin(w) / (2 Q)
    double g;      // linear gain 10^(dB/20)
    double A;      // 10^(dB/40), for the peaking and shelving types
    double r;      // 2 sqrt(A) alpha
    double t;      // tan(w/2), first-order types only
    double u;      // 1 / t
};

// H(s) = g.
BiquadRawCoefficients gainOnly(const Terms& k) {
    return {k.g, 0.0, 0.0, 1.0, 0.0, 0.0};
}

// H(s) = g / (1 + s), s normalised to the prewarped corner.
BiquadRawCoefficients lowPass1(const Terms& k) {
    return {k.g, k.g, 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = g s / (1 + s).
BiquadRawCoefficients highPass1(const Terms& k) {
    return {k.g, -k.g, 0.0, k.t + 1.0, k.t - 1.0, 0.0};
}

// H(s) = (g + s) / (1 + s): g at 0 Hz, 1 at fs/2.
BiquadRawCoefficients lowShelf1(const Terms& k) {
    return {k.u + k.g, k.g - k.u, 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = (1 + g s) / (1 + s): 1 at 0 Hz, g at fs/2.
BiquadRawCoefficients highShelf1(const Terms& k) {
    return {k.g * k.u + 1.0, 1.0 - k.g * k.u, 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = g (1 - s) / (1 + s).
BiquadRawCoefficients allPass1(const Terms& k) {
    return {k.g * (1.0 - k.u), k.g * (1.0 + k.u), 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = g / (s^2 + s/Q + 1).
BiquadRawCoefficients lowPass2(const Terms& k) {
    return {k.g * (1.0 - k.c) / 2.0, k.g * (1.0 - k.c), k.g * (1.0 - k.c) / 2.0,
            1.0 + k.alpha,           -2.0 * k.c,        1.0 - k.alpha};
}

// H(s) = g s^2 / (s^2 + s/Q + 1).
BiquadRawCoefficients highPass2(const Terms& k) {
    return {k.g * (1.0 + k.c) / 2.0, -k.g * (1.0 + k.c), k.g * (1.0 + k.c) / 2.0,
            1.0 + k.alpha,           -2.0 * k.c,         1.0 - k.alpha};
}

// H(s) = g (s/Q) / (s^2 + s/Q + 1): 0 dB peak at the centre.
BiquadRawCoefficients bandPass2(const Terms& k) {
    return {k.g * k.alpha, 0.0, -k.g * k.alpha, 1.0 + k.alpha, -2.0 * k.c, 1.0 - k.alpha};
}

// H(s) = g (s^2 + 1) / (s^2 + s/Q + 1).
BiquadRawCoefficients notch2(const Terms& k) {
    return {k.g, -2.0 * k.g * k.c, k.g, 1.0 + k.alpha, -2.0 * k.c, 1.0 - k.alpha};
}

// H(s) = (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1): gain A^2 at the centre.
BiquadRawCoefficients peaking2(const Terms& k) {
    return {1.0 + k.alpha * k.A, -2.0 * k.c, 1.0 - k.alpha * k.A,
            1.0 + k.alpha / k.A, -2.0 * k.c, 1.0 - k.alpha / k.A};
}

// H(s) = A (s^2 + s sqrt(A)/Q + A) / (A s^2 + s sqrt(A)/Q + 1): A^2 below the corner.
BiquadRawCoefficients lowShelf2(const Terms& k) {
    const double A = k.A;
    const double c = k.c;
    return {A * ((A + 1.0) - (A - 1.0) * c + k.r), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
            A * ((A + 1.0) - (A - 1.0) * c - k.r), (A + 1.0) + (A - 1.0) * c + k.r,
            -2.0 * ((A - 1.0) + (A + 1.0) * c),    (A + 1.0) + (A - 1.0) * c - k.r};
}

// H(s) = A (A s^2 + s sqrt(A)/Q + 1) / (s^2 + s sqrt(A)/Q + A): A^2 above the corner.
BiquadRawCoefficients highShelf2(const Terms& k) {
    const double A = k.A;
    const double c = k.c;
    return {A * ((A + 1.0) + (A - 1.0) * c + k.r), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
            A * ((A + 1.0) + (A - 1.0) * c - k.r), (A + 1.0) - (A - 1.0) * c + k.r,
            2.0 * ((A - 1.0) - (A + 1.0) * c),     (A + 1.0) - (A - 1.0) * c - k.r};
}

// H(s) = g (s^2 - s/Q + 1) / (s^2 + s/Q + 1).
BiquadRawCoefficients allPass2(const Terms& k) {
    return {k.g * (1.0 - k.alpha), -2.0 * k.g * k.c, k.g * (1.0 + k.alpha),
            1.0 + k.alpha,         -2.0 * k.c,       1.0 - k.alpha};
}

using RawDesign = BiquadRawCoefficients (*)(const Terms&);

const RawDesign kDesigns[kBiquadTypeCount] = {
    gainOnly,  lowPass1,  highPass1, lowShelf1, highShelf1, allPass1,   lowPass2,
    highPass2, bandPass2, notch2,    peaking2,  lowShelf2,  highShelf2, allPass2};

inline double biquadTick(BiquadSet& s, double x) {
    double y = s.c.na1 * s.y1 + s.c.na2 * s.y2 + s.c.b0 * x + s.c.b1 * s.x1 + s.c.b2 * s.x2;
    y = denormalGuard(y);
    s.y2 = s.y1;
    s.y1 = y;
    s.x2 = s.x1;
    s.x1 = x;
    return y;
}

// The steady path keeps state and coefficients in locals so the loop is one
// five-term sum per sample.
void biquadRun(BiquadSet& s, double* block, int n) {
    const BiquadCoefficients c = s.c;
    double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    for (int i = 0; i < n; ++i) {
        const double x = block[i];
        double y = c.na1 * y1 + c.na2 * y2 + c.b0 * x + c.b1 * x1 + c.b2 * x2;
        y = denormalGuard(y);
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        block[i] = y;
    }
    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
}

}  // namespace

BiquadRawCoefficients designBiquadRaw(int type, double frequency, double q, double gainDb,
                                      double sampleRate) {
    if (type < 0 || type >= kBiquadTypeCount) {
        return {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    }
    const double pi = std::acos(-1.0);
    const double w = 2.0 * pi * frequency / sampleRate;
    Terms k{};
    k.c = std::cos(w);
    k.alpha = std::sin(w) * 0.5 / q;
    k.g = std::pow(10.0, 0.05 * gainDb);
    k.A = std::pow(10.0, 0.025 * gainDb);
    k.r = 2.0 * std::sqrt(k.A) * k.alpha;
    if (type >= kBiquadLowPass1 && type <= kBiquadAllPass1) {
        k.t = std::tan(w / 2.0);
        k.u = 1.0 / k.t;
    }
    return kDesigns[type](k);
}

BiquadCoefficients normaliseBiquad(const BiquadRawCoefficients& raw) {
    const double k = 1.0 / raw.a0;
    return {denormalGuard(raw.b0 * k), denormalGuard(raw.b1 * k), denormalGuard(raw.b2 * k),
            denormalGuard(-raw.a1 * k), denormalGuard(-raw.a2 * k)};
}

BiquadCoefficients designBiquad(int type, double frequency, double q, double gainDb,
                                double sampleRate) {
    return normaliseBiquad(designBiquadRaw(type, frequency, q, gainDb, sampleRate));
}

Biquad::Biquad() : sets_(31.0 / 30.0, 0.03) {
    setSampleRate(44100.0);
    sets_.designBoth([this](BiquadSet& s) { design(s); });
}

void Biquad::design(BiquadSet& s) const {
    s.c = designBiquad(type_, frequency_, q_, gainDb_, sampleRate_);
    s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
}

void Biquad::setParameter(unsigned index, double x) {
    switch (index) {
        case kOn:
            base_.setEnabled(x >= 0.5 ? 1.0 : 0.0);
            break;
        case kType: {
            // Range-check before converting, so no value can overflow the int.
            const double rounded = std::floor(x + 0.5);
            if (!(rounded >= 0.0 && rounded < kBiquadTypeCount)) {
                return;
            }
            const int t = static_cast<int>(rounded);
            if (t != type_) {
                type_ = t;
                sets_.markDirty();
            }
            break;
        }
        case kFrequency:
            if (takeChange(frequency_, x, x > 0.0 && x < sampleRate_ / 2.0)) {
                sets_.markDirty();
            }
            break;
        case kQ:
            if (takeChange(q_, x, x > 0.0)) {
                sets_.markDirty();
            }
            break;
        case kGainDb:
            if (takeChange(gainDb_, x, true)) {
                sets_.markDirty();
            }
            break;
        default:
            break;
    }
}

void Biquad::setAllParameters(bool on, int type, double frequency, double q, double gainDb) {
    setParameter(kOn, on ? 1.0 : 0.0);
    setParameter(kType, static_cast<double>(type));
    setParameter(kFrequency, frequency);
    setParameter(kQ, q);
    setParameter(kGainDb, gainDb);
}

void Biquad::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    if (frequency_ >= fs / 2.0) {
        frequency_ = 0.499 * fs;
    }
    base_.setSampleRate(fs);
    sets_.markDirty();
    sets_.setSampleRate(fs);
}

void Biquad::process(double* block, int count) {
    if (!base_.active()) {
        return;
    }
    base_.saveDry(block, count);
    sets_.begin([this](BiquadSet& s) { design(s); });
    sets_.process(block, count, biquadRun, biquadTick);
    base_.crossfade(block, count);
}

bool Biquad::reserve(int n) {
    return base_.reserve(n);
}

void Biquad::clearState() {
    for (int k = 0; k < 2; ++k) {
        BiquadSet& s = sets_.set(k);
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
    }
    base_.clearState();
}

}  // namespace flm

#include "engine/dynamics.h"

#include <cmath>

#include "engine/denormal.h"
#include "engine/value_maps.h"

namespace flm {

namespace {

// The old set alone for 1 ms, then a 30 ms fade.
constexpr double kCrossfadeStart = 31.0 / 30.0;
constexpr double kCrossfadeSeconds = 0.03;

}  // namespace

double compressorTimeCoefficient(double seconds, double fs) {
    const double c = seconds > 0.0 ? 1.0 - std::pow(0.5, 1.0 / (seconds * fs)) : 1.0;
    return denormalGuard(c);
}

CompressorSet designCompressor(int law, double amount, double attack, double release, double fs) {
    CompressorSet set;
    set.law = law;
    set.exponent = mapLinear(amount, 0.0, -0.5);
    const double g = mapDbToGain(amount, 0.1, 20.0);
    set.a = 1.0 / (g - 1.0);
    set.b = set.a + 1.0;
    set.attackCoeff = compressorTimeCoefficient(attack, fs);
    set.releaseCoeff = compressorTimeCoefficient(release, fs);
    return set;
}

double compressorGain(const CompressorSet& set, double env) {
    if (env > 1.0) {
        return 1.0;
    }
    if (env <= 0.0) {
        return 0.0;
    }
    return set.law == 0 ? std::pow(env, set.exponent) : set.b / (env + set.a);
}

void compressorEnvelopeStep(CompressorSet& set, double x) {
    const double r = std::fabs(x);
    const double d = denormalGuard(r - set.env);
    const double c = set.env < r ? set.attackCoeff : set.releaseCoeff;
    set.env = denormalGuard(set.env + c * d);
}

Compressor::Compressor() {
    setSampleRate(44100.0);
    design();
    current_ = 1;
    previous_ = 0;
    design();
    sets_[0].env = 0.0;
    sets_[1].env = 0.0;
}

void Compressor::setParameter(unsigned index, double x) {
    switch (index) {
        case 0:
            if (x < 0.5 && on_) {
                on_ = 0;
                base_.setEnabled(0.0);
            } else if (x >= 0.5 && !on_) {
                on_ = 1;
                base_.setEnabled(1.0);
            }
            return;
        case 1: {
            const double law = std::floor(x + 0.5);
            if (!(law == 0.0 || law == 1.0) || static_cast<int>(law) == law_) {
                return;
            }
            law_ = static_cast<int>(law);
            break;
        }
        case 2:
            if (!(x >= 0.0 && x <= 1.0) || x == amount_) {
                return;
            }
            amount_ = x;
            break;
        case 3:
        case 4: {
            double& time = index == 3 ? attack_ : release_;
            if (!(x >= 0.0) || x == time) {
                return;
            }
            time = x;
            break;
        }
        default:
            return;
    }
    dirty_ = 1;
}

void Compressor::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    base_.setSampleRate(fs);
    dirty_ = 1;
    step_ = 1.0 / (kCrossfadeSeconds * fs);
}

void Compressor::design() {
    CompressorSet& set = sets_[current_];
    const double env = set.env;
    set = designCompressor(law_, amount_, attack_, release_, sampleRate_);
    set.env = env;
}

void Compressor::process(double* block, int count) {
    if (!base_.active()) {
        return;
    }
    base_.saveDry(block, count);
    if (!crossfading_ && dirty_) {
        const int previous = previous_;
        current_ = previous;
        previous_ = 1 - previous;
        design();
        position_ = kCrossfadeStart;
        crossfading_ = 1;
        dirty_ = 0;
    }
    CompressorSet& now = sets_[current_];
    CompressorSet& old = sets_[previous_];
    if (crossfading_) {
        for (int i = 0; i < count; ++i) {
            const double x = block[i];
            compressorEnvelopeStep(now, x);
            compressorEnvelopeStep(old, x);
            const double yNew = compressorGain(now, now.env) * x;
            const double yOld = compressorGain(old, old.env) * x;
            const double m = position_ < 1.0 ? position_ : 1.0;
            block[i] = yNew * (1.0 - m) + yOld * m;
            position_ -= step_;
            if (position_ < 0.0) {
                position_ = 0.0;
                crossfading_ = 0;
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const double x = block[i];
            compressorEnvelopeStep(now, x);
            old.env = now.env;
            block[i] = compressorGain(now, now.env) * x;
        }
    }
    base_.crossfade(block, count);
}

}  // namespace flm

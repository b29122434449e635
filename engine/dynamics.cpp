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

namespace {

// One output sample of a set: its envelope steps, then its gain applies.
inline double compress(CompressorSet& set, double x) {
    compressorEnvelopeStep(set, x);
    return compressorGain(set, set.env) * x;
}

}  // namespace

Compressor::Compressor() : sets_(kCrossfadeStart, kCrossfadeSeconds) {
    setSampleRate(44100.0);
    sets_.designBoth([this](CompressorSet& set) { design(set); });
    sets_.set(0).env = 0.0;
    sets_.set(1).env = 0.0;
}

void Compressor::setParameter(unsigned index, double x) {
    switch (index) {
        case kOn:
            if (moveSwitch(on_, x)) {
                base_.setEnabled(on_ ? 1.0 : 0.0);
            }
            return;
        case kLaw: {
            const double law = std::floor(x + 0.5);
            if (!(law == 0.0 || law == 1.0) || static_cast<int>(law) == law_) {
                return;
            }
            law_ = static_cast<int>(law);
            break;
        }
        case kAmount:
            if (!takeChange(amount_, x, x >= 0.0 && x <= 1.0)) {
                return;
            }
            break;
        case kAttack:
        case kRelease: {
            double& time = index == kAttack ? attack_ : release_;
            if (!takeChange(time, x, x >= 0.0)) {
                return;
            }
            break;
        }
        default:
            return;
    }
    sets_.markDirty();
}

void Compressor::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    base_.setSampleRate(fs);
    sets_.markDirty();
    sets_.setSampleRate(fs);
}

void Compressor::design(CompressorSet& set) const {
    const double env = set.env;
    set = designCompressor(law_, amount_, attack_, release_, sampleRate_);
    set.env = env;
}

bool Compressor::steady() const {
    return base_.active() && base_.enabled() && !base_.ramping() && !sets_.dirty() &&
           !sets_.crossfading();
}

void Compressor::processPair(Compressor& a, double* blockA, Compressor& b, double* blockB,
                             int count) {
    if (!a.steady() || !b.steady()) {
        a.process(blockA, count);
        b.process(blockB, count);
        return;
    }
    // The dry copies process() would store need their room at the same moments.
    a.reserve(count);
    b.reserve(count);
    runSteadyPair(a.sets_, blockA, b.sets_, blockB, count, compress);
    // The idle sets follow the live envelopes, as in process(): only once a
    // sample has run, so an empty block leaves both sets as they were.
    if (count > 0) {
        a.sets_.previous().env = a.sets_.current().env;
        b.sets_.previous().env = b.sets_.current().env;
    }
}

void Compressor::process(double* block, int count) {
    if (!base_.active()) {
        return;
    }
    base_.saveDryForFade(block, count);
    sets_.begin([this](CompressorSet& set) { design(set); });
    CompressorSet& idle = sets_.previous();
    sets_.process(
        block, count,
        [&idle](CompressorSet& set, double* b, int n) {
            CompressorSet s = set;
            for (int i = 0; i < n; ++i) {
                b[i] = compress(s, b[i]);
            }
            set = s;
            // The idle set follows the live envelope, so a change starts
            // both sets from the same envelope.
            if (n > 0) {
                idle.env = s.env;
            }
        },
        compress);
    base_.crossfade(block, count);
}

bool Compressor::reserve(int n) {
    return base_.reserve(n);
}

void Compressor::clearState() {
    sets_.set(0).env = 0.0;
    sets_.set(1).env = 0.0;
    base_.clearState();
}

}  // namespace flm

#include "engine/amp_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/denormal.h"
#include "engine/held_power.h"
#include "engine/value_maps.h"

namespace flm {

namespace {

constexpr int kWarmUpRounds = 20000;
constexpr double kWarmUpLevel = 1e-10;
constexpr int kMaxOversampling = 4;

}  // namespace

OversamplingChoice chooseOversampling(double fs) {
    if (fs < 46050.0) {
        return {4, 176400.0};
    }
    if (fs < 68100.0) {
        return {4, 192000.0};
    }
    if (fs < 92100.0) {
        return {2, 176400.0};
    }
    if (fs < 136200.0) {
        return {2, 192000.0};
    }
    if (fs < 184200.0) {
        return {1, 176400.0};
    }
    return {1, 192000.0};
}

AmpChannel::AmpChannel() {
    base_.setEnabled(1.0);

    compressor_.setParameter(Compressor::kOn, 1.0);
    compressor_.setParameter(Compressor::kLaw, 1.0);
    compressor_.setParameter(Compressor::kAmount, 0.5);
    compressor_.setParameter(Compressor::kAttack, 0.001);
    compressor_.setParameter(Compressor::kRelease, 0.25);

    gainNetwork_.setParameter(GainNetwork::kTopology, 0.0);
    gainNetwork_.setParameter(GainNetwork::kPot, 0.5);

    const double preamp[] = {1.0, 50.0, 1.0, 0.7, 0.37, 0.0, 1.0, -11.0, 1000.0};
    for (unsigned i = 0; i < 9; ++i) {
        preamp_.setParameter(i, preamp[i]);
    }
    bass_.setAllParameters(true, kBiquadLowShelf2, 90.0, 0.7071, 0.0);
    mids_.setAllParameters(true, kBiquadPeaking2, 350.0, 1.414, 0.0);
    treble_.setAllParameters(true, kBiquadHighShelf2, 1000.0, 0.7071, 0.0);
    const double powerAmp[] = {1.0, 1.0, 1.0, 0.95, 0.0, 0.0, 0.0, -6.0, 650.0};
    for (unsigned i = 0; i < 9; ++i) {
        powerAmp_.setParameter(i, powerAmp[i]);
    }

    // Also reserves the oversampled room for one block at factor 4.
    setSampleRate(44100.0);
}

AmpChannel::~AmpChannel() = default;

void AmpChannel::setParameter(unsigned index, double x) {
    switch (index) {
        case kOn:
            base_.setEnabled(x >= 0.5 ? 1.0 : 0.0);
            break;
        case kInvert:
            sign_ = x >= 0.5 ? -1.0 : 1.0;
            break;
        case kCompressorOn:
            compressor_.setParameter(Compressor::kOn, x >= 0.5 ? 1.0 : 0.0);
            break;
        case kAmount:
            compressor_.setParameter(Compressor::kAmount, x);
            break;
        case kAttack:
            compressor_.setParameter(Compressor::kAttack, mapLinear(x, 0.001, 0.05));
            break;
        case kGain:
            gainNetwork_.setParameter(GainNetwork::kPot, mapLinear(x, 0.02, 1.0));
            break;
        case kBoost:
            preamp_.setParameter(TubeStage::kGainDb, x >= 0.5 ? 40.0 : 20.0);
            break;
        case kBass:
            bass_.setParameter(Biquad::kGainDb, mapLinear(x, -15.0, 15.0));
            break;
        case kMids:
            mids_.setParameter(Biquad::kGainDb, mapLinear(x, -12.0, 12.0));
            break;
        case kMidsFrequency:
            mids_.setParameter(Biquad::kFrequency, mapLog(x, 40.0, 4000.0));
            break;
        case kTreble:
            treble_.setParameter(Biquad::kGainDb, mapLinear(x, -15.0, 15.0));
            break;
        case kDrive:
            powerAmp_.setParameter(TubeStage::kGainDb, mapLinear(x, -25.0, 15.0));
            break;
        case kClip:
            powerAmp_.setParameter(TubeStage::kHalfWidth, x);
            break;
        default:
            break;
    }
}

void AmpChannel::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    meterDecay_ = meterDecayFor(fs);
    const OversamplingChoice choice = chooseOversampling(fs);
    factor_ = choice.factor;
    interpolationGain_ = static_cast<double>(choice.factor);

    base_.setSampleRate(fs);
    compressor_.setSampleRate(fs);
    gainNetwork_.setSampleRate(fs);
    preamp_.setSampleRate(choice.preampRate);
    bass_.setSampleRate(fs);
    mids_.setSampleRate(fs);
    treble_.setSampleRate(fs);
    powerAmp_.setSampleRate(fs);
    // A higher factor needs more room for the same block length.
    oversampled_.reserve(factor_ * blockCapacity_);
    warmUp();
}

bool AmpChannel::reserve(int n) {
    if (n <= blockCapacity_) {
        return true;
    }
    // The preamp runs at the raised rate.
    bool ok = n <= INT32_MAX / kMaxOversampling && oversampled_.reserve(n * kMaxOversampling) &&
              preamp_.reserve(n * kMaxOversampling);
    ok = reserveAll(n, base_, compressor_, bass_, mids_, treble_, powerAmp_) && ok;
    if (ok) {
        blockCapacity_ = n;
    }
    return ok;
}

void AmpChannel::clearState() {
    std::fill(interpolationRing_, interpolationRing_ + kOversamplingFirLength, 0.0);
    std::fill(decimationRing_, decimationRing_ + kOversamplingFirLength, 0.0);
    clearAll(base_, compressor_, gainNetwork_, preamp_, bass_, mids_, treble_, powerAmp_);
    levelMeter_ = 0.0;
    outputMeter_ = 0.0;
    warmUp();
}

void AmpChannel::warmUp() {
    // Settles both stages' crossfades and feedback states on a signal far
    // below hearing, so the first real block starts from a quiet steady state.
    for (int round = 0; round < kWarmUpRounds; ++round) {
        double s = kWarmUpLevel;
        preamp_.process(&s, 1);
        s = -kWarmUpLevel;
        preamp_.process(&s, 1);
        s = kWarmUpLevel;
        powerAmp_.process(&s, 1);
        s = -kWarmUpLevel;
        powerAmp_.process(&s, 1);
    }
}

void AmpChannel::process(double* block, int count) {
    const int factor = factor_;
    // Grown once for the longest block; should that fail, the block runs in
    // pieces that fit.
    if (count > INT32_MAX / factor || !oversampled_.reserve(factor * count)) {
        const int piece = oversampled_.capacity() / factor;
        for (int offset = 0; offset < count; offset += piece) {
            processPiece(block + offset, std::min(piece, count - offset));
        }
        return;
    }
    processPiece(block, count);
}

void AmpChannel::processPiece(double* block, int count) {
    const int factor = factor_;
    const int length = factor * count;
    if (!base_.active()) {
        for (int i = 0; i < count; ++i) {
            block[i] = 0.0;
        }
        levelMeter_ = 0.0;
        outputMeter_ = 0.0;
        return;
    }

    compressor_.process(block, count);
    double level = levelMeter_;
    meterBlock(level, meterDecay_, block, count);
    levelMeter_ = level;
    gainNetwork_.process(block, count);

    double* up = oversampled_.data();
    for (int i = 0; i < count; ++i) {
        interpolateSample(interpolationRing_, interpolationIndex_, block[i], factor,
                          interpolationGain_, up + i * factor);
    }
    preamp_.process(up, length);
    for (int i = 0; i < count; ++i) {
        block[i] = decimateSample(decimationRing_, decimationIndex_, up + i * factor, factor);
    }

    bass_.process(block, count);
    mids_.process(block, count);
    treble_.process(block, count);
    powerAmp_.process(block, count);

    for (int i = 0; i < count; ++i) {
        block[i] *= sign_;
    }
    level = outputMeter_;
    meterBlock(level, meterDecay_, block, count);
    outputMeter_ = level;
    base_.crossfade(block, count);
}

double AmpChannel::getLevelMeter() const {
    return ledReading(levelMeter_, 0.0, -9.0);
}

double AmpChannel::getOutputMeter() const {
    return ledReading(outputMeter_, -1.0, -6.0);
}

}  // namespace flm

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
    // The two stages share nothing, so each can take all its rounds in turn.
    preamp_.settle(kWarmUpLevel, kWarmUpRounds);
    powerAmp_.settle(kWarmUpLevel, kWarmUpRounds);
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
    if (!prepare(block, count)) {
        return;
    }
    front(block, count);
    raisedRate(block, count);
    const BiquadLane tone[] = {{&bass_, block, 0}, {&mids_, block, 1}, {&treble_, block, 2}};
    processBiquadLanes(tone, 3, count);
    powerAmp_.process(block, count);
    finish(block, count);
}

void AmpChannel::processPair(AmpChannel& a, double* blockA, AmpChannel& b, double* blockB,
                             int count) {
    // Side by side only when both have room for the whole block at one rate.
    const bool room = a.factor_ == b.factor_ && count <= INT32_MAX / a.factor_ &&
                      a.oversampled_.reserve(a.factor_ * count) &&
                      b.oversampled_.reserve(b.factor_ * count);
    if (!room) {
        a.process(blockA, count);
        b.process(blockB, count);
        return;
    }
    const bool onA = a.prepare(blockA, count);
    const bool onB = b.prepare(blockB, count);
    if (!onA || !onB) {
        // One channel silent: nothing to run beside the other.
        if (onA) {
            a.processPiece(blockA, count);
        }
        if (onB) {
            b.processPiece(blockB, count);
        }
        return;
    }
    Compressor::processPair(a.compressor_, blockA, b.compressor_, blockB, count);
    double levelA = a.levelMeter_;
    double levelB = b.levelMeter_;
    meterPair(levelA, a.meterDecay_, blockA, levelB, b.meterDecay_, blockB, count);
    a.levelMeter_ = levelA;
    b.levelMeter_ = levelB;
    GainNetwork::processPair(a.gainNetwork_, blockA, b.gainNetwork_, blockB, count);
    a.upsample(blockA, count);
    b.upsample(blockB, count);
    TubeStage::processPair(a.preamp_, a.oversampled_.data(), b.preamp_, b.oversampled_.data(),
                           a.factor_ * count);
    a.decimate(blockA, count);
    b.decimate(blockB, count);
    const BiquadLane tone[] = {{&a.bass_, blockA, 0},   {&a.mids_, blockA, 1},
                               {&a.treble_, blockA, 2}, {&b.bass_, blockB, 0},
                               {&b.mids_, blockB, 1},   {&b.treble_, blockB, 2}};
    processBiquadLanes(tone, 6, count);
    TubeStage::processPair(a.powerAmp_, blockA, b.powerAmp_, blockB, count);
    // In locals, so the loop need not reload them after every store.
    const double signA = a.sign_;
    const double signB = b.sign_;
    for (int i = 0; i < count; ++i) {
        blockA[i] *= signA;
        blockB[i] *= signB;
    }
    levelA = a.outputMeter_;
    levelB = b.outputMeter_;
    meterPair(levelA, a.meterDecay_, blockA, levelB, b.meterDecay_, blockB, count);
    a.outputMeter_ = levelA;
    b.outputMeter_ = levelB;
    a.base_.crossfade(blockA, count);
    b.base_.crossfade(blockB, count);
}

bool AmpChannel::prepare(double* block, int count) {
    if (!base_.active()) {
        for (int i = 0; i < count; ++i) {
            block[i] = 0.0;
        }
        levelMeter_ = 0.0;
        outputMeter_ = 0.0;
        return false;
    }
    return true;
}

void AmpChannel::front(double* block, int count) {
    compressor_.process(block, count);
    double level = levelMeter_;
    meterBlock(level, meterDecay_, block, count);
    levelMeter_ = level;
    gainNetwork_.process(block, count);
}

void AmpChannel::raisedRate(double* block, int count) {
    TubeStageSet* steady =
        factor_ == 4 || factor_ == 2 ? preamp_.steadySet(factor_ * count) : nullptr;
    if (steady == nullptr) {
        upsample(block, count);
        preamp_.process(oversampled_.data(), factor_ * count);
        decimate(block, count);
        return;
    }
    TubeStageRunner run(*steady);
    if (factor_ == 4) {
        oversampleThrough<4>(interpolationRing_, interpolationIndex_, interpolationGain_,
                             decimationRing_, decimationIndex_, block, count, run);
    } else {
        oversampleThrough<2>(interpolationRing_, interpolationIndex_, interpolationGain_,
                             decimationRing_, decimationIndex_, block, count, run);
    }
    run.store();
}

void AmpChannel::upsample(double* block, int count) {
    interpolateBlock(interpolationRing_, interpolationIndex_, block, count, factor_,
                     interpolationGain_, oversampled_.data());
}

void AmpChannel::decimate(double* block, int count) {
    decimateBlock(decimationRing_, decimationIndex_, oversampled_.data(), count, factor_, block);
}

void AmpChannel::finish(double* block, int count) {
    const double sign = sign_;
    for (int i = 0; i < count; ++i) {
        block[i] *= sign;
    }
    double level = outputMeter_;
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

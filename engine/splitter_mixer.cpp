#include "engine/splitter_mixer.h"

#include <algorithm>
#include <cmath>

namespace flm {

namespace {
const double kButterworthQ = 0.7071067811865475;
const double kGainFloor = 1e-7;
}  // namespace

BandSplitter::BandSplitter() {
    lowPass1_.setSampleRate(sampleRate_);
    lowPass2_.setSampleRate(sampleRate_);
    highPass1_.setSampleRate(sampleRate_);
    highPass2_.setSampleRate(sampleRate_);
    lowPass1_.setAllParameters(true, kBiquadLowPass2, 1000.0, kButterworthQ, 0.0);
    lowPass2_.setAllParameters(true, kBiquadLowPass2, 1000.0, kButterworthQ, 0.0);
    highPass1_.setAllParameters(true, kBiquadHighPass2, 1000.0, kButterworthQ, 0.0);
    highPass2_.setAllParameters(true, kBiquadHighPass2, 1000.0, kButterworthQ, 0.0);
}

void BandSplitter::setCrossoverOnFilters(double f) {
    lowPass1_.setParameter(Biquad::kFrequency, f);
    lowPass2_.setParameter(Biquad::kFrequency, f);
    highPass1_.setParameter(Biquad::kFrequency, f);
    highPass2_.setParameter(Biquad::kFrequency, f);
}

void BandSplitter::setParameter(int index, double x) {
    if (index == kMode) {
        // Every call reaches the filters; each ignores a repeated position.
        mode_ = x < 0.5 ? 0 : 1;
        const double on = mode_ ? 1.0 : 0.0;
        lowPass1_.setParameter(Biquad::kOn, on);
        lowPass2_.setParameter(Biquad::kOn, on);
        highPass1_.setParameter(Biquad::kOn, on);
        highPass2_.setParameter(Biquad::kOn, on);
    } else if (index == kCrossover) {
        if (takeChange(crossover_, x, x > 0.0 && x < sampleRate_ / 2.0)) {
            setCrossoverOnFilters(x);
        }
    }
}

void BandSplitter::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    lowPass1_.setSampleRate(fs);
    lowPass2_.setSampleRate(fs);
    highPass1_.setSampleRate(fs);
    highPass2_.setSampleRate(fs);
    if (crossover_ >= fs / 2.0) {
        crossover_ = 0.499 * fs;
        setCrossoverOnFilters(crossover_);
    }
}

void BandSplitter::process(const double* in, double* outA, double* outB, int n) {
    std::copy(in, in + std::max(n, 0), outA);
    processInPlace(outA, outB, n);
}

void BandSplitter::processInPlace(double* a, double* b, int n, bool bUsed) {
    // Filters that still run must see the signal, whoever hears them.
    const bool makeB = bUsed || highPass1_.base().active() || highPass2_.base().active();
    if (makeB) {
        std::copy(a, a + std::max(n, 0), b);
    }
    const BiquadLane lanes[] = {
        {&lowPass1_, a, 0}, {&lowPass2_, a, 1}, {&highPass1_, b, 0}, {&highPass2_, b, 1}};
    processBiquadLanes(lanes, makeB ? 4 : 2, n);
}

ChannelMixer::ChannelMixer() {
    gainA_.setAllParameters(true, kBiquadGain, 1000.0, 0.7071, 0.0);
    gainB_.setAllParameters(true, kBiquadGain, 1000.0, 0.7071, 0.0);
    setSampleRate(44100.0);
    // The stored law and position then agree with the filters from the start.
    updateGains();
}

void ChannelMixer::gains(int law, double m, double& gA, double& gB) {
    switch (law) {
        case kLinear:
            gA = m;
            gB = 1.0 - m;
            break;
        case kFullAtCentre:
            gA = std::min(2.0 * m, 1.0);
            gB = std::min(2.0 * (1.0 - m), 1.0);
            break;
        default: {
            const double theta = std::acos(-1.0) / 2.0 * m;
            gA = std::cos(theta) * std::cos(theta);
            gB = std::sin(theta) * std::sin(theta);
            break;
        }
    }
    // Keeps the logarithm defined: the quietest gain is -140 dB, a small leak.
    gA = std::max(gA, kGainFloor);
    gB = std::max(gB, kGainFloor);
}

void ChannelMixer::updateGains() {
    double gA = 1.0;
    double gB = 1.0;
    gains(law_, position_, gA, gB);
    gainA_.setParameter(Biquad::kGainDb, 20.0 * std::log10(gA));
    gainB_.setParameter(Biquad::kGainDb, 20.0 * std::log10(gB));
}

void ChannelMixer::setParameter(int index, double x) {
    if (index == kLaw) {
        // Range-check before converting, so no value can overflow the int.
        const double rounded = std::floor(x + 0.5);
        if (!(rounded >= 0.0 && rounded <= 2.0)) {
            return;
        }
        law_ = static_cast<int>(rounded);
        updateGains();
    } else if (index == kPosition) {
        if (takeChange(position_, x, x >= 0.0 && x <= 1.0)) {
            updateGains();
        }
    }
}

void ChannelMixer::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    gainA_.setSampleRate(fs);
    gainB_.setSampleRate(fs);
}

void ChannelMixer::process(double* a, double* b, double* out, int n) {
    gainA_.process(a, n);
    gainB_.process(b, n);
    for (int i = 0; i < n; ++i) {
        out[i] = a[i] + b[i];
    }
}

bool BandSplitter::reserve(int n) {
    return reserveAll(n, lowPass1_, lowPass2_, highPass1_, highPass2_);
}

void BandSplitter::clearState() {
    clearAll(lowPass1_, lowPass2_, highPass1_, highPass2_);
}

bool ChannelMixer::reserve(int n) {
    return reserveAll(n, gainA_, gainB_);
}

void ChannelMixer::clearState() {
    clearAll(gainA_, gainB_);
}

}  // namespace flm

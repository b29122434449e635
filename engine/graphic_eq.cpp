#include "engine/graphic_eq.h"

namespace flm {

const double GraphicEq::kCentres[GraphicEq::kBandCount] = {30,  40,   60,   100,  180,   340,
                                                           660, 1300, 2600, 5000, 10000, 15000};

GraphicEq::GraphicEq() {
    setSampleRate(44100.0);
    for (int k = 0; k < kBandCount; ++k) {
        bands_[k].setAllParameters(true, kBiquadPeaking2, kCentres[k], 0.5, 0.0);
    }
    levelFilter_.setAllParameters(true, kBiquadGain, 15000.0, 0.5, 0.0);
    // Start from values no setting has, so the calls below store every one.
    for (double& g : bandGains_) {
        g = -1.0;
    }
    level_ = -1.0;
    on_ = 0;
    setParameter(kOn, 1.0);
    for (unsigned i = 1; i <= 13; ++i) {
        setParameter(i, 0.0);
    }
}

void GraphicEq::setParameter(unsigned index, double x) {
    if (index == kOn) {
        if (moveSwitch(on_, x)) {
            base_.setEnabled(on_ ? 1.0 : 0.0);
        }
        return;
    }
    if (index <= kBand12) {
        double& stored = bandGains_[index - kBand1];
        if (x != stored) {
            stored = x;
            bands_[index - kBand1].setParameter(Biquad::kGainDb, x);
        }
        return;
    }
    if (index == kLevel && x != level_) {
        level_ = x;
        levelFilter_.setParameter(Biquad::kGainDb, x);
    }
}

void GraphicEq::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    for (Biquad& b : bands_) {
        b.setSampleRate(fs);
    }
    levelFilter_.setSampleRate(fs);
    base_.setSampleRate(fs);
    sampleRate_ = fs;
}

void GraphicEq::process(double* block, int count) {
    if (!base_.active()) {
        return;
    }
    base_.saveDryForFade(block, count);
    BiquadLane lanes[kBandCount + 1];
    for (int k = 0; k < kBandCount; ++k) {
        lanes[k] = {&bands_[k], block, k};
    }
    lanes[kBandCount] = {&levelFilter_, block, kBandCount};
    processBiquadLanes(lanes, kBandCount + 1, count);
    base_.crossfade(block, count);
}

bool GraphicEq::reserve(int n) {
    bool ok = reserveAll(n, base_, levelFilter_);
    for (Biquad& b : bands_) {
        ok = b.reserve(n) && ok;
    }
    return ok;
}

void GraphicEq::clearState() {
    clearAll(base_, levelFilter_);
    for (Biquad& b : bands_) {
        b.clearState();
    }
}

}  // namespace flm

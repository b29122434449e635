#include "engine/cabinet_sim.h"

#include <algorithm>

#include "engine/cabinet_impulses.h"

namespace flm {

namespace {

int rateSetOffsetFor(double rate) {
    // Halfway between the rates each set was made for.
    if (rate < 46050.0) {
        return 0;
    }
    if (rate < 68100.0) {
        return kCabinetSetStride;
    }
    if (rate < 92100.0) {
        return 2 * kCabinetSetStride;
    }
    return 3 * kCabinetSetStride;
}

}  // namespace

CabinetSim::CabinetSim() : convolver_(kCabinetTaps) {
    lowPass1_.setAllParameters(true, kBiquadLowPass2, 4590.0, 1.57, 0.0);
    lowPass2_.setAllParameters(true, kBiquadLowPass2, 4520.0, 0.728, 0.0);
    setSampleRate(44100.0);
    applyRequests();
}

CabinetSim::~CabinetSim() = default;

bool CabinetSim::selectCabinet(int selection) {
    if (static_cast<unsigned>(selection) > 4u) {
        return false;
    }
    if (selection != requestedSelection_.value()) {
        requestedSelection_.request(selection);
    }
    return true;
}

void CabinetSim::setSampleRate(double rate) {
    if (rate > 0.0 && rate != requestedRate_.value()) {
        requestedRate_.request(rate);
    }
}

void CabinetSim::applyRequests() {
    bool reload = false;
    if (requestedRate_.take()) {
        sampleRate_ = requestedRate_.value();
        rateSetOffset_ = rateSetOffsetFor(sampleRate_);
        lowPass1_.setSampleRate(sampleRate_);
        lowPass2_.setSampleRate(sampleRate_);
        // Even within the same rate set the history belongs to the old rate.
        reload = true;
    }
    if (requestedSelection_.take()) {
        selection_ = requestedSelection_.value();
        reload = true;
    }
    if (reload) {
        loadSelection();
    }
}

void CabinetSim::loadSelection() {
    // Selections 0 and 1 leave the convolver as it is.
    if (selection_ >= 2) {
        convolver_.loadImpulse(kCabinetImpulses + rateSetOffset_ + (selection_ - 2) * kCabinetTaps,
                               kCabinetTaps);
    }
}

void CabinetSim::process(double* in, double* outLeft, double* outRight, int count) {
    process(in, outLeft, outRight, count, nullptr, 0);
}

void CabinetSim::process(double* in, double* outLeft, double* outRight, int count,
                         const BiquadLane* ahead, int aheadCount) {
    constexpr int kMaxAhead = 8;
    if (count <= 0 || aheadCount > kMaxAhead) {
        processBiquadLanes(ahead, aheadCount, count);
        aheadCount = 0;
        if (count <= 0) {
            return;
        }
    }
    // The requests concern only the cabinet, so taking them before the
    // filters ahead of it run changes nothing they compute.
    applyRequests();
    BiquadLane lanes[kMaxAhead + 2];
    std::copy(ahead, ahead + aheadCount, lanes);
    int n = aheadCount;
    if (selection_ > 0) {
        lanes[n++] = {&lowPass1_, in, aheadCount};
        lanes[n++] = {&lowPass2_, in, aheadCount + 1};
    }
    processBiquadLanes(lanes, n, count);
    if (selection_ > 1) {
        convolver_.process(in, outLeft, outRight, count);
        return;
    }
    std::copy(in, in + count, outLeft);
    std::copy(in, in + count, outRight);
}

bool CabinetSim::reserve(int n) {
    return reserveAll(n, lowPass1_, lowPass2_);
}

void CabinetSim::clearState() {
    clearAll(lowPass1_, lowPass2_);
    convolver_.clearHistory();
}

}  // namespace flm

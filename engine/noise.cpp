#include "engine/noise.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace flm {

namespace {

// Process-wide counts of the rings that came full circle, by kind. The audio
// thread only counts; a thread that may block reads and reports them.
std::atomic<std::uint64_t> returnedToSeed{0};
std::atomic<std::uint64_t> foundUnseeded{0};

}  // namespace

RanrotGenerator::RanrotGenerator(std::uint32_t seed) {
    reset(seed);
}

void RanrotGenerator::reset(std::uint32_t seed) {
    seed_ = seed;
    for (Entry& e : ring_) {
        seed = seed * 2891336453u + 1u;
        e.first = seed;
        seed = seed * 2891336453u + 1u;
        e.second = seed;
    }
    for (int i = 0; i < kRingSize; ++i) {
        savedRing_[i] = ring_[i];
        savedRing_[i + kRingSize] = ring_[i];
    }
    p1_ = 0;
    p2_ = 10;
    seeding_ = true;
    for (int i = 0; i < 31; ++i) {
        nextBits();
    }
    seeding_ = false;
}

bool RanrotGenerator::backAtSeededState() const {
    if (ring_[p1_].first != savedRing_[0].first) {
        return false;
    }
    const Entry* saved = savedRing_ + (kRingSize - p1_);
    for (int j = 0; j < kRingSize; ++j) {
        if (ring_[j].first != saved[j].first || ring_[j].second != saved[j].second) {
            return false;
        }
    }
    return true;
}

RanrotGenerator::CycleRecoveries RanrotGenerator::cycleRecoveries() {
    return {returnedToSeed.load(std::memory_order_relaxed),
            foundUnseeded.load(std::memory_order_relaxed)};
}

void RanrotGenerator::checkCycle() {
    if (!seeding_ && backAtSeededState()) {
        recoverFromCycle();
    }
}

void RanrotGenerator::recoverFromCycle() {
    const bool inStep = ((p2_ - p1_ + kRingSize) % kRingSize) == 10;
    (inStep ? returnedToSeed : foundUnseeded).fetch_add(1, std::memory_order_relaxed);
    // A new seed leaves the cycle instead of repeating it.
    reset(seed_ + 1u);
}

std::uint32_t RanrotGenerator::nextBits() {
    const std::uint32_t y = rotl(ring_[p1_].first, 19) + ring_[p2_].first;
    const std::uint32_t z = rotl(ring_[p1_].second, 27) + ring_[p2_].second;
    ring_[p1_].first = z;
    ring_[p1_].second = y;
    if (--p1_ < 0) {
        p1_ = kRingSize - 1;
    }
    if (--p2_ < 0) {
        p2_ = kRingSize - 1;
    }
    if (ring_[p1_].first == savedRing_[0].first) {
        checkCycle();
    }
    return z;
}

double RanrotGenerator::nextUnit() {
    return unitOf(nextBits());
}

NoiseSource::NoiseSource() {
    setSampleRate(44100.0);
    setParameter(kOn, 1.0);
    setParameter(kAmplitude, 1.0);
}

void NoiseSource::setParameter(int index, double x) {
    switch (index) {
        case kOn:
            switch_.setEnabled(x);
            break;
        case kAmplitude:
            amplitude_ = x;
            break;
        case kLevelDb:
            amplitude_ = std::pow(10.0, x * 0.05);
            break;
        default:
            break;
    }
}

void NoiseSource::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    switch_.setSampleRate(fs);
}

void NoiseSource::process(double* buf, int n) {
    if (switch_.active()) {
        addNoise(buf, buf, n);
    }
}

void NoiseSource::process(const double* in, double* out, int n) {
    if (switch_.active()) {
        addNoise(in, out, n);
    } else {
        std::copy(in, in + std::max(n, 0), out);
    }
}

void NoiseSource::addNoise(const double* in, double* out, int n) {
    switch_.saveDryForFade(in, n);
    const double span = 2.0 * amplitude_;
    generator_.forEachUnit(n,
                           [in, out, span](int i, double r) { out[i] = in[i] + (r - 0.5) * span; });
    switch_.crossfade(out, n);
}

bool NoiseSource::reserve(int n) {
    return switch_.reserve(n);
}

void NoiseSource::clearState() {
    switch_.clearState();
}

}  // namespace flm

#include "engine/module_base.h"

#include <algorithm>
#include <new>

namespace flm {

namespace {

// Samples of a dry copy that can be read for a block of n: all of them, or
// after a failed growth only those it holds.
int heldOf(bool grown, int n, const SampleBuffer& b) {
    return grown ? std::max(n, 0) : std::max(0, std::min(n, b.count()));
}

}  // namespace

SampleBuffer::SampleBuffer() : data_(new double[1]()), count_(1), capacity_(1) {}

bool SampleBuffer::grow(int n) {
    // Allocate before giving up the old array, so a failed request leaves the
    // buffer as it was; the audio path must never see an exception.
    std::unique_ptr<double[]> fresh(new (std::nothrow) double[static_cast<std::size_t>(n)]);
    if (fresh == nullptr) {
        return false;
    }
    std::copy(data_.get(), data_.get() + std::max(count_, 0), fresh.get());
    data_ = std::move(fresh);
    capacity_ = n;
    return true;
}

bool SampleBuffer::resize(int n) {
    if (n == count_) {
        return true;
    }
    if (!reserve(n)) {
        return false;
    }
    count_ = n;
    zero();
    return true;
}

void SampleBuffer::zero() {
    std::fill(data_.get(), data_.get() + std::max(count_, 0), 0.0);
}

void SampleBuffer::copyFrom(const double* src) {
    std::copy(src, src + std::max(count_, 0), data_.get());
}

bool SampleBuffer::assign(const double* src, int n) {
    const bool grown = resize(n);
    copyFrom(src);
    return grown;
}

ModuleBase::ModuleBase() {
    setSampleRate(44100.0);
}

void ModuleBase::setEnabled(double x) {
    const int position = x >= 0.5 ? 1 : 0;
    if (position == enabled_) {
        return;
    }
    enabled_ = position;
    active_ = 1;
    ramping_ = 1;
}

void ModuleBase::setSampleRate(double fs) {
    if (fs < 0.0 || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    step_ = 1.0 / (0.02 * fs);
}

void ModuleBase::clearState() {
    dryLeft_.zero();
    dryRight_.zero();
}

void ModuleBase::saveDry(const double* in, int n) {
    dryLeft_.assign(in, n);
}

void ModuleBase::saveDry(const double* inLeft, const double* inRight, int n) {
    dryLeft_.assign(inLeft, n);
    dryRight_.assign(inRight, n);
}

void ModuleBase::saveDryForFade(const double* in, int n) {
    if (ramping_ || !enabled_) {
        saveDry(in, n);
    } else {
        dryLeft_.reserve(n);
    }
}

void ModuleBase::saveDryForFade(const double* inLeft, const double* inRight, int n) {
    if (ramping_ || !enabled_) {
        saveDry(inLeft, inRight, n);
    } else {
        reserve(n);
    }
}

double ModuleBase::advance() {
    if (enabled_) {
        mix_ += step_;
        if (mix_ > 1.0) {
            mix_ = 1.0;
            ramping_ = 0;
        }
    } else {
        mix_ -= step_;
        if (mix_ < 0.0) {
            mix_ = 0.0;
            ramping_ = 0;
            active_ = 0;
        }
    }
    return mix_;
}

void ModuleBase::fade(double* buf, int n) {
    if (!ramping_) {
        const int held = heldOf(dryLeft_.resize(n), n, dryLeft_);
        std::copy(dryLeft_.data(), dryLeft_.data() + held, buf);
        std::fill(buf + held, buf + std::max(n, held), 0.0);
        return;
    }
    const int held = heldOf(dryLeft_.resize(n), n, dryLeft_);
    const double* dry = dryLeft_.data();
    for (int i = 0; i < n; ++i) {
        const double m = advance();
        // Past `held` only when the dry copy could not grow: towards silence.
        buf[i] = m * buf[i] + (1.0 - m) * (i < held ? dry[i] : 0.0);
    }
}

void ModuleBase::fade(double* bufLeft, double* bufRight, int n) {
    if (!ramping_) {
        const int heldL = heldOf(dryLeft_.resize(n), n, dryLeft_);
        const int heldR = heldOf(dryRight_.resize(n), n, dryRight_);
        std::copy(dryLeft_.data(), dryLeft_.data() + heldL, bufLeft);
        std::fill(bufLeft + heldL, bufLeft + std::max(n, heldL), 0.0);
        std::copy(dryRight_.data(), dryRight_.data() + heldR, bufRight);
        std::fill(bufRight + heldR, bufRight + std::max(n, heldR), 0.0);
        return;
    }
    const int heldL = heldOf(dryLeft_.resize(n), n, dryLeft_);
    const int heldR = heldOf(dryRight_.resize(n), n, dryRight_);
    const double* dryL = dryLeft_.data();
    const double* dryR = dryRight_.data();
    for (int i = 0; i < n; ++i) {
        const double m = advance();
        // Past the held samples only when a dry copy could not grow.
        bufLeft[i] = m * bufLeft[i] + (1.0 - m) * (i < heldL ? dryL[i] : 0.0);
        bufRight[i] = m * bufRight[i] + (1.0 - m) * (i < heldR ? dryR[i] : 0.0);
    }
}

}  // namespace flm

#include "engine/module_base.h"

#include <algorithm>

namespace flm {

SampleBuffer::SampleBuffer() : data_(new double[1]()), count_(1) {}

void SampleBuffer::resize(int n) {
    if (n == count_) {
        return;
    }
    // Allocate before giving up the old array, so a failed request leaves the
    // buffer as it was.
    std::unique_ptr<double[]> fresh(new double[n > 0 ? n : 0]());
    data_ = std::move(fresh);
    count_ = n;
}

void SampleBuffer::zero() { std::fill(data_.get(), data_.get() + std::max(count_, 0), 0.0); }

void SampleBuffer::copyFrom(const double* src) {
    std::copy(src, src + std::max(count_, 0), data_.get());
}

void SampleBuffer::assign(const double* src, int n) {
    resize(n);
    copyFrom(src);
}

ModuleBase::ModuleBase() { setSampleRate(44100.0); }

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
    if (fs < 0.0 || fs == rate_) {
        return;
    }
    rate_ = fs;
    step_ = 1.0 / (0.02 * fs);
}

void ModuleBase::saveDry(const double* in, int n) { dryLeft_.assign(in, n); }

void ModuleBase::saveDry(const double* inLeft, const double* inRight, int n) {
    dryLeft_.assign(inLeft, n);
    dryRight_.assign(inRight, n);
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

void ModuleBase::crossfade(double* buf, int n) {
    if (!ramping_) {
        if (enabled_) {
            return;
        }
        dryLeft_.resize(n);
        std::copy(dryLeft_.data(), dryLeft_.data() + std::max(n, 0), buf);
        return;
    }
    dryLeft_.resize(n);
    const double* dry = dryLeft_.data();
    for (int i = 0; i < n; ++i) {
        const double m = advance();
        buf[i] = m * buf[i] + (1.0 - m) * dry[i];
    }
}

void ModuleBase::crossfade(double* bufLeft, double* bufRight, int n) {
    if (!ramping_) {
        if (enabled_) {
            return;
        }
        dryLeft_.resize(n);
        dryRight_.resize(n);
        std::copy(dryLeft_.data(), dryLeft_.data() + std::max(n, 0), bufLeft);
        std::copy(dryRight_.data(), dryRight_.data() + std::max(n, 0), bufRight);
        return;
    }
    dryLeft_.resize(n);
    dryRight_.resize(n);
    const double* dryL = dryLeft_.data();
    const double* dryR = dryRight_.data();
    for (int i = 0; i < n; ++i) {
        const double m = advance();
        bufLeft[i] = m * bufLeft[i] + (1.0 - m) * dryL[i];
        bufRight[i] = m * bufRight[i] + (1.0 - m) * dryR[i];
    }
}

}  // namespace flm

#include "engine/chorus.h"

#include <algorithm>
#include <cmath>

#include "engine/denormal.h"
#include "engine/value_maps.h"

namespace flm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHighPassQ = 0.7071;
constexpr double kGlideSeconds = 0.06;
constexpr double kArrived = 0.001;
constexpr double kMaxDelaySeconds = 0.03;
// Far above any block's worth of LFO travel at sensible speeds; beyond it the
// phase is reduced at once instead of by repeated subtraction.
constexpr double kMaxWrapsPerBlock = 1024.0;

// Routing gains g0..g4 per mode.
constexpr double kRouting[3][5] = {
    {1.0, 0.0, 1.0, 0.0, 0.0},
    {1.0, 0.0, 0.0, 1.0, 0.0},
    {0.5, 0.5, 0.0, 0.5, 0.5},
};

}  // namespace

StereoChorus::StereoChorus() {
    filterLeft_.setAllParameters(true, kBiquadHighPass2, cutoff_, kHighPassQ, 0.0);
    filterRight_.setAllParameters(true, kBiquadHighPass2, cutoff_, kHighPassQ, 0.0);
    std::fill(lineLeft_, lineLeft_ + kLineLength, 0.0);
    std::fill(lineRight_, lineRight_ + kLineLength, 0.0);
    setSampleRate(44100.0);
    wrap_ = 2.0 * kPi;
    offsetHalf_ = 2.0 * kPi * 180.0 / 360.0;
    offsetQuarter_ = 2.0 * kPi * 90.0 / 360.0;
    offsetThreeQuarters_ = 2.0 * kPi * 270.0 / 360.0;
    // From the built-in settings, so every one below is taken.
    setAllParameters(true, 1, 1.0, 0.5, 0.5, 0.01, cutoff_);
    // The lines are still zero from above, and the module base is on as built.
    clearRequest_.take();
    gliding_ = false;
    std::fill(current_, current_ + kGlidedCount, 0.0);
    dryGain_ = 1.0;
}

void StereoChorus::setParameter(int index, double value) {
    bool accepted = false;
    switch (index) {
        case kOn:
            if (moveSwitch(on_, value)) {
                if (on_) {
                    // The lines are zeroed by the next block, never under a
                    // running one; that block also decides when to fade in.
                    clearRequest_.raise();
                } else {
                    base_.setEnabled(0.0);
                }
            }
            return;
        case kMode: {
            const double m = std::floor(value + 0.5);
            if ((m == 0.0 || m == 1.0 || m == 2.0) && static_cast<int>(m) != mode_) {
                mode_ = static_cast<int>(m);
                accepted = true;
            }
            break;
        }
        case kSpeed:
            // An infinite speed has no phase to wrap.
            accepted = takeChange(speed_, value, value > 0.0 && std::isfinite(value));
            break;
        case kDepth:
            accepted = takeChange(depth_, value, value >= 0.0 && value <= 1.0);
            break;
        case kLevel:
            accepted = takeChange(level_, value, value >= 0.0 && value <= 1.0);
            break;
        case kDelay:
            accepted = takeChange(delay_, value, value >= 0.0 && value <= kMaxDelaySeconds);
            break;
        case kCutoff:
            if (takeChange(cutoff_, value, value > 0.0 && value < 0.5 * sampleRate_)) {
                filterLeft_.setParameter(Biquad::kFrequency, value);
                filterRight_.setParameter(Biquad::kFrequency, value);
                accepted = true;
            }
            break;
        default:
            return;
    }
    if (accepted) {
        updateRouting();
        targetsChanged_ = true;
    }
}

void StereoChorus::setAllParameters(bool on, int mode, double speed, double depth, double level,
                                    double delay, double cutoff) {
    setParameter(kOn, on ? 1.0 : 0.0);
    setParameter(kMode, static_cast<double>(mode));
    setParameter(kSpeed, speed);
    setParameter(kDepth, depth);
    setParameter(kLevel, level);
    setParameter(kDelay, delay);
    setParameter(kCutoff, cutoff);
}

void StereoChorus::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    base_.setSampleRate(fs);
    filterLeft_.setSampleRate(fs);
    filterRight_.setSampleRate(fs);
    glideCoefficient_ = 1.0 - std::pow(0.001, 1.0 / (kGlideSeconds * fs));
    targetsChanged_ = true;
    if (0.5 * fs <= cutoff_) {
        setParameter(kCutoff, 0.499 * fs);
    }
}

void StereoChorus::updateRouting() {
    const double perSample = kPi * speed_ / sampleRate_;
    target_[kIncrement] = 2.0 * kPi * speed_ / sampleRate_;
    target_[kSweep] = (mapLinear(depth_, 1.0, 1.02) - 1.0) * 0.5 / perSample;
    target_[kWet] = level_;
    target_[kCentre] = delay_ * sampleRate_;
    for (int g = 0; g < 5; ++g) {
        target_[kG0 + g] = kRouting[mode_][g];
    }
}

void StereoChorus::glideStep() {
    gliding_ = false;
    for (int q = 0; q < kGlidedCount; ++q) {
        const double e = denormalGuard(target_[q] - current_[q]);
        if (std::fabs(e) <= kArrived) {
            current_[q] = target_[q];
        } else {
            current_[q] = denormalGuard(current_[q] + e * glideCoefficient_);
            gliding_ = true;
        }
    }
    dryGain_ = 1.0 - current_[kWet];
}

void StereoChorus::writeAndAdvance(double inLeft, double inRight) {
    write_ = static_cast<int>((static_cast<unsigned>(write_) + 1u) & kLineMask);
    if (filteredLeft_ != nullptr) {
        inLeft = *filteredLeft_++;
        inRight = *filteredRight_++;
    } else {
        filterLeft_.process(&inLeft, 1);
        filterRight_.process(&inRight, 1);
    }
    lineLeft_[write_] = inLeft;
    lineRight_[write_] = inRight;
    phase_ += current_[kIncrement];
}

double StereoChorus::tapDelay(double theta) const {
    return (std::sin(theta) + 1.0) * current_[kSweep] + current_[kCentre];
}

inline double StereoChorus::readLineAt(const double* line, double delay, int write) {
    double whole;
    unsigned back = 0;
    if (delay >= 0.0 && delay < 2147483648.0) {
        // Truncation is the floor here, and cheaper than the library's.
        const int truncated = static_cast<int>(delay);
        whole = static_cast<double>(truncated);
        back = static_cast<unsigned>(truncated);
    } else {
        whole = std::floor(delay);
        if (whole >= 2147483648.0 && std::isfinite(whole)) {
            // A delay beyond the ring reads older material around it.
            back = static_cast<unsigned>(std::fmod(whole, static_cast<double>(kLineLength)));
        }
    }
    const double f = delay - whole;
    const unsigned i = (static_cast<unsigned>(write) - back) & kLineMask;
    return (1.0 - f) * line[i] + f * line[(i - 1u) & kLineMask];
}

double StereoChorus::readLine(const double* line, double delay) const {
    return readLineAt(line, delay, write_);
}

void StereoChorus::fullSample(double& left, double& right) {
    const double tapH0 = readLine(lineLeft_, tapDelay(phase_));
    const double tapH1 = readLine(lineLeft_, tapDelay(phase_ + offsetThreeQuarters_));
    const double tapM0 = readLine(lineRight_, tapDelay(phase_));
    const double tapM1 = readLine(lineRight_, tapDelay(phase_ + offsetHalf_));
    const double tapM2 = readLine(lineRight_, tapDelay(phase_ + offsetQuarter_));
    const double wetLeft = current_[kG0] * tapH0 + current_[kG1] * tapH1;
    const double wetRight = current_[kG2] * tapM0 + current_[kG3] * tapM1 + current_[kG4] * tapM2;
    left = dryGain_ * left + current_[kWet] * wetLeft;
    right = dryGain_ * right + current_[kWet] * wetRight;
}

void StereoChorus::runFull(double* left, double* right, int n, bool glide) {
    for (int i = 0; i < n; ++i) {
        if (glide) {
            glideStep();
        }
        writeAndAdvance(left[i], right[i]);
        fullSample(left[i], right[i]);
    }
}

StereoChorus::SteadyMix StereoChorus::steadyMix() const {
    return {current_[kG0],  current_[kG1], current_[kG2],    current_[kG3],    current_[kG4],
            current_[kWet], dryGain_,      current_[kSweep], current_[kCentre]};
}

// The full formula without the taps whose gain is zero (g0 is never zero in
// a mode); same operations in the same order, so the same results.
template <bool kUseG1, bool kUseG2, bool kUseG3, bool kUseG4>
__attribute__((always_inline)) inline void StereoChorus::steadyTaps(const SteadyMix& m,
                                                                    double& left, double& right,
                                                                    const double* sines,
                                                                    int write) const {
    // Tap delay from the sine of its phase, as tapDelay takes it.
    const auto delay = [&m](double sine) { return (sine + 1.0) * m.sweep + m.centre; };
    const double d0 = delay(sines[0]);
    double wetLeft = m.g0 * readLineAt(lineLeft_, d0, write);
    if (kUseG1) {
        wetLeft += m.g1 * readLineAt(lineLeft_, delay(sines[1]), write);
    }
    double wetRight = 0.0;
    if (kUseG2) {
        wetRight = m.g2 * readLineAt(lineRight_, d0, write);
    }
    if (kUseG3) {
        const double t = m.g3 * readLineAt(lineRight_, delay(sines[2]), write);
        wetRight = kUseG2 ? wetRight + t : t;
    }
    if (kUseG4) {
        wetRight += m.g4 * readLineAt(lineRight_, delay(sines[3]), write);
    }
    left = m.dry * left + m.wet * wetLeft;
    right = m.dry * right + m.wet * wetRight;
}

// The sines of the taps in use at the LFO's phase now, in steadyTaps' order.
template <bool kUseG1, bool kUseG3, bool kUseG4>
void StereoChorus::tapSines(double* sines) const {
    sines[0] = std::sin(phase_);
    if (kUseG1) {
        sines[1] = std::sin(phase_ + offsetThreeQuarters_);
    }
    if (kUseG3) {
        sines[2] = std::sin(phase_ + offsetHalf_);
    }
    if (kUseG4) {
        sines[3] = std::sin(phase_ + offsetQuarter_);
    }
}

// Where no tap can reach round the ring into the samples ahead, the lines
// are written and the sines taken for a stretch first, then the taps read:
// the sines no longer wait on the reads, nor the reads on the sines.
template <bool kUseG1, bool kUseG2, bool kUseG3, bool kUseG4>
void StereoChorus::runSteady(double* left, double* right, int n) {
    if (!stretchesFit()) {
        runSteadyInTurn<kUseG1, kUseG2, kUseG3, kUseG4>(left, right, n);
        return;
    }
    constexpr int kStretch = kSteadyStretch;
    const SteadyMix mix = steadyMix();
    double sines[kStretch][4];
    int writes[kStretch];
    // With steady filters they run here, one sample at a time, beside the
    // sines, instead of waiting on each other's recursion ahead of them.
    const bool ownFilters = ownFilters_;
    const double increment = current_[kIncrement];
    BiquadSet setLeft = filterLeft_.steadySet();
    BiquadSet setRight = filterRight_.steadySet();
    for (int start = 0; start < n; start += kStretch) {
        const int m = std::min(kStretch, n - start);
        double* l = left + start;
        double* r = right + start;
        for (int i = 0; i < m; ++i) {
            if (ownFilters) {
                write_ = static_cast<int>((static_cast<unsigned>(write_) + 1u) & kLineMask);
                lineLeft_[write_] = biquadStep(setLeft, l[i]);
                lineRight_[write_] = biquadStep(setRight, r[i]);
                phase_ += increment;
            } else {
                writeAndAdvance(l[i], r[i]);
            }
            writes[i] = write_;
            tapSines<kUseG1, kUseG3, kUseG4>(sines[i]);
        }
        for (int i = 0; i < m; ++i) {
            steadyTaps<kUseG1, kUseG2, kUseG3, kUseG4>(mix, l[i], r[i], sines[i], writes[i]);
        }
    }
    if (ownFilters) {
        filterLeft_.steadySet() = setLeft;
        filterRight_.steadySet() = setRight;
    }
}

// runSteady one sample at a time, for taps that may reach round the ring.
template <bool kUseG1, bool kUseG2, bool kUseG3, bool kUseG4>
void StereoChorus::runSteadyInTurn(double* left, double* right, int n) {
    const SteadyMix mix = steadyMix();
    for (int i = 0; i < n; ++i) {
        writeAndAdvance(left[i], right[i]);
        double sines[4];
        tapSines<kUseG1, kUseG3, kUseG4>(sines);
        steadyTaps<kUseG1, kUseG2, kUseG3, kUseG4>(mix, left[i], right[i], sines, write_);
    }
}

bool StereoChorus::stretchesFit() const {
    return farthestTap() + kSteadyStretch + 1 < kLineLength;
}

int StereoChorus::farthestTap() const {
    const double depth = std::max(current_[kSweep], target_[kSweep]);
    const double centre = std::max(current_[kCentre], target_[kCentre]);
    // The sweep reaches 2 x depth beyond the centre, and the interpolation
    // one sample further.
    const double reach = 2.0 * depth + centre + 2.0;
    return reach < kLineLength ? static_cast<int>(reach) : kLineLength;
}

void StereoChorus::takeSwitchOn() {
    // Lines still heard in a fade towards off are emptied only once that fade
    // has ended, so the wet signal never stops short.
    const bool heard = started_ && base_.active();
    if (!heard && clearRequest_.take()) {
        std::fill(lineLeft_, lineLeft_ + kLineLength, 0.0);
        std::fill(lineRight_, lineRight_ + kLineLength, 0.0);
        if (started_) {
            // Emptied lines give the taps nothing for a delay's length; the
            // fade waits until they deliver, or the wet would enter as a step.
            waking_ = true;
            filled_ = 0;
        } else {
            // Nothing has been heard yet and the glides rise from silence.
            base_.setEnabled(on_ ? 1.0 : 0.0);
        }
    }
    if (waking_ && (!on_ || filled_ >= farthestTap())) {
        waking_ = false;
        if (on_) {
            base_.setEnabled(1.0);
        }
    }
}

void StereoChorus::process(double* left, double* right, int n) {
    takeSwitchOn();
    if (!base_.active() && !waking_) {
        return;
    }
    started_ = started_ || n > 0;
    // While it waits to fade in the module runs, filling its lines, and
    // the crossfade of a module that is off passes the dry signal.
    filled_ = std::min(filled_ + n, kLineLength);
    base_.saveDry(left, right, n);
    if (!gliding_ && targetsChanged_) {
        targetsChanged_ = false;
        gliding_ = true;
        updateRouting();
    }
    // The loop is chosen once for the block, as the routing stands now.
    using Run = void (StereoChorus::*)(double*, double*, int);
    Run run = &StereoChorus::runFullGliding;
    if (!gliding_) {
        const double* g = current_ + kG0;
        const auto is = [g](int mode) { return std::equal(g, g + 5, kRouting[mode]); };
        if (is(0)) {
            run = &StereoChorus::runSteady<false, true, false, false>;
        } else if (is(1)) {
            run = &StereoChorus::runSteady<false, false, true, false>;
        } else if (is(2)) {
            run = &StereoChorus::runSteady<true, false, true, true>;
        } else {
            run = &StereoChorus::runFullSteady;
        }
    }
    const bool steadyFilters = filterLeft_.steady() && filterRight_.steady();
    const bool steadyRun =
        run != &StereoChorus::runFullGliding && run != &StereoChorus::runFullSteady;
    if (steadyFilters && steadyRun && stretchesFit()) {
        // The steady loop runs the filters itself; their room grows as
        // process() would grow it.
        filterLeft_.reserve(n);
        filterRight_.reserve(n);
        ownFilters_ = true;
        (this->*run)(left, right, n);
        ownFilters_ = false;
    } else if (steadyFilters) {
        // Steady filters give the same samples over a stretch as one at a
        // time, so they run ahead over each stretch, side by side.
        constexpr int kStretch = 256;
        double filtered[2][kStretch];
        for (int start = 0; start < n; start += kStretch) {
            const int m = std::min(kStretch, n - start);
            std::copy(left + start, left + start + m, filtered[0]);
            std::copy(right + start, right + start + m, filtered[1]);
            const BiquadLane lanes[] = {{&filterLeft_, filtered[0], 0},
                                        {&filterRight_, filtered[1], 0}};
            processBiquadLanes(lanes, 2, m);
            filteredLeft_ = filtered[0];
            filteredRight_ = filtered[1];
            (this->*run)(left + start, right + start, m);
        }
        filteredLeft_ = nullptr;
        filteredRight_ = nullptr;
    } else {
        (this->*run)(left, right, n);
    }
    if (!(phase_ < kMaxWrapsPerBlock * wrap_)) {
        phase_ = std::isfinite(phase_) ? std::fmod(phase_, wrap_) : 0.0;
    }
    while (phase_ >= wrap_) {
        phase_ -= wrap_;
    }
    base_.crossfade(left, right, n);
}

bool StereoChorus::reserve(int n) {
    return reserveAll(n, base_, filterLeft_, filterRight_);
}

void StereoChorus::clearState() {
    std::fill(lineLeft_, lineLeft_ + kLineLength, 0.0);
    std::fill(lineRight_, lineRight_ + kLineLength, 0.0);
    clearAll(base_, filterLeft_, filterRight_);
}

}  // namespace flm

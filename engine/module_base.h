// Click-free on/off switching shared by every switchable module, and the
// resizable sample buffer that holds its dry copies.
#pragma once

#include <memory>

namespace flm {

// A resizable array of doubles; a new buffer holds one zero sample. Its
// storage only grows, so a length it has held before costs no allocation.
class SampleBuffer {
  public:
    SampleBuffer();

    // Keeps the samples when n equals the count; otherwise holds n zeros.
    // False, with nothing changed, when storage for n cannot be had.
    bool resize(int n);
    // Makes room for n samples, keeping the count and the samples; false
    // (storage kept) when it cannot.
    bool reserve(int n) { return n <= capacity_ || grow(n); }
    // Sets every sample to 0.
    void zero();
    // Copies count samples from src.
    void copyFrom(const double* src);
    // resize(n), then copyFrom(src); on a failed resize only the samples the
    // buffer holds are copied.
    bool assign(const double* src, int n);

    double* data() { return data_.get(); }
    const double* data() const { return data_.get(); }
    int count() const { return count_; }
    int capacity() const { return capacity_; }

  private:
    bool grow(int n);

    std::unique_ptr<double[]> data_;
    int count_;
    int capacity_;
};

// On/off switch with a linear 20 ms crossfade between a module's processed
// output and its off-state signal (the dry copies). A module that never saves
// a dry copy fades to silence.
class ModuleBase {
  public:
    ModuleBase();

    // On for x >= 0.5. A new position starts a fade from the current mix, so a
    // reversed fade turns back from where it stands.
    void setEnabled(double x);
    // Ignored for negative rates and for the rate already set.
    void setSampleRate(double fs);
    // Makes room in the dry copies for blocks of n samples, so that the audio
    // path allocates nothing; false (storage kept) when it cannot.
    bool reserve(int n) {
        const bool left = dryLeft_.reserve(n);
        const bool right = dryRight_.reserve(n);
        return left && right;
    }
    // Silences the dry copies, keeping their length and the switch state.
    void clearState();

    // Stores the off-state signal of this block.
    void saveDry(const double* in, int n);
    void saveDry(const double* inLeft, const double* inRight, int n);

    // saveDry only when this block's crossfade will read the copy (a fade
    // runs or the switch is off); otherwise the copy only gets the room it
    // would take, so a later fade still allocates nothing. The crossfade
    // ignores the copies while on and not ramping, and the switch moves only
    // between blocks, so the output is the same either way.
    void saveDryForFade(const double* in, int n);
    void saveDryForFade(const double* inLeft, const double* inRight, int n);

    // Blends the processed block with the dry copies; no arithmetic while on
    // and not ramping.
    // Checked here, so that a module in its steady on state (nearly every
    // block) pays no call.
    void crossfade(double* buf, int n) {
        if (ramping_ || !enabled_) {
            fade(buf, n);
        }
    }
    void crossfade(double* bufLeft, double* bufRight, int n) {
        if (ramping_ || !enabled_) {
            fade(bufLeft, bufRight, n);
        }
    }

    bool active() const { return active_ != 0; }
    bool enabled() const { return enabled_ != 0; }
    bool ramping() const { return ramping_ != 0; }
    double mix() const { return mix_; }
    double rate() const { return sampleRate_; }
    double step() const { return step_; }

  private:
    // Advances mix by one sample of the fade; returns the new mix.
    double advance();
    // crossfade while a fade runs or the switch is off.
    void fade(double* buf, int n);
    void fade(double* bufLeft, double* bufRight, int n);

    unsigned char active_ = 1;
    int enabled_ = 1;
    unsigned char ramping_ = 1;
    double sampleRate_ = 0.0;
    double step_ = 1.0 / 882.0;
    double mix_ = 1.0;
    SampleBuffer dryLeft_;
    SampleBuffer dryRight_;
};

// Makes room in every given module (or base) for blocks of n samples; false
// when any could not grow (each keeps what it had).
template <typename... Modules>
bool reserveAll(int n, Modules&... modules) {
    bool ok = true;
    ((ok = modules.reserve(n) && ok), ...);
    return ok;
}

// Clears the signal state of every given module, in order.
template <typename... Modules>
void clearAll(Modules&... modules) {
    (modules.clearState(), ...);
}

// Moves a module's own on flag to the switch position of x (on at >= 0.5, a
// NaN changes nothing); returns whether the position changed, so the caller
// starts its fade only then.
template <class Flag>
bool moveSwitch(Flag& on, double x) {
    if (x != x) {
        return false;
    }
    const bool wanted = x >= 0.5;
    if (wanted == static_cast<bool>(on)) {
        return false;
    }
    on = static_cast<Flag>(wanted);
    return true;
}

// The setters' common step: setting takes x when valid and different from
// what it holds; returns whether it did, so the caller redesigns only then.
inline bool takeChange(double& setting, double x, bool valid) {
    if (!valid || x == setting) {
        return false;
    }
    setting = x;
    return true;
}

}  // namespace flm

// Stand-ins for the engine's modules until each module lands; each one is removed when its module
// arrives. They keep the modules' public operations, record what they are given and pass audio
// through.
#pragma once

#include <limits>

namespace flm {

// What a stand-in was given: the last value, the number of calls and the
// place of the last call among all stand-ins' parameter calls, per module
// parameter index; and the sample rates passed to it.
class StandInRecord {
  public:
    static constexpr int kSlots = 16;

    StandInRecord() {
        for (int i = 0; i < kSlots; ++i) {
            last_[i] = std::numeric_limits<double>::quiet_NaN();
            calls_[i] = 0;
            order_[i] = 0;
        }
    }

    // NaN while the index has never been set.
    double lastParameter(int index) const {
        return valid(index) ? last_[index] : std::numeric_limits<double>::quiet_NaN();
    }
    int parameterCalls(int index) const { return valid(index) ? calls_[index] : 0; }
    // 0 while the index has never been set; later calls have larger numbers.
    long lastCallOrder(int index) const { return valid(index) ? order_[index] : 0; }
    double lastSampleRate() const { return rate_; }
    int sampleRateCalls() const { return rateCalls_; }

  protected:
    void record(int index, double x) {
        if (valid(index)) {
            last_[index] = x;
            ++calls_[index];
            order_[index] = ++sequence_;
        }
    }
    void recordRate(double fs) {
        rate_ = fs;
        ++rateCalls_;
    }

  private:
    static bool valid(int index) { return index >= 0 && index < kSlots; }

    static inline long sequence_ = 0;

    double last_[kSlots];
    int calls_[kSlots];
    long order_[kSlots];
    double rate_ = 0.0;
    int rateCalls_ = 0;
};

class NoiseSource : public StandInRecord {
  public:
    void setParameter(int index, double x) { record(index, x); }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* /*buf*/, int /*n*/) {}
};

class Biquad : public StandInRecord {
  public:
    void setParameter(unsigned index, double x) { record(static_cast<int>(index), x); }
    void setAllParameters(bool on, int type, double frequency, double q, double gainDb) {
        setParameter(0, on ? 1.0 : 0.0);
        setParameter(1, static_cast<double>(type));
        setParameter(2, frequency);
        setParameter(3, q);
        setParameter(4, gainDb);
    }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* /*block*/, int /*count*/) {}
};

class BandSplitter : public StandInRecord {
  public:
    void setParameter(int index, double x) { record(index, x); }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(const double* in, double* outA, double* outB, int n) {
        for (int i = 0; i < n; ++i) {
            outA[i] = in[i];
            outB[i] = in[i];
        }
    }
};

// Passes its band while on (parameter 0) and is silent while off, as a
// switched-off channel is.
class AmpChannel : public StandInRecord {
  public:
    void setParameter(unsigned index, double x) {
        record(static_cast<int>(index), x);
        if (index == 0) {
            on_ = x >= 0.5;
        }
    }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* block, int count) {
        if (!on_) {
            for (int i = 0; i < count; ++i) {
                block[i] = 0.0;
            }
        }
    }
    double getLevelMeter() const { return 0.0; }
    double getOutputMeter() const { return 0.0; }

  private:
    bool on_ = true;
};

class ChannelMixer : public StandInRecord {
  public:
    void setParameter(int index, double x) { record(index, x); }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* a, double* b, double* out, int n) {
        for (int i = 0; i < n; ++i) {
            out[i] = a[i] + b[i];
        }
    }
};

class GraphicEq : public StandInRecord {
  public:
    void setParameter(unsigned index, double x) { record(static_cast<int>(index), x); }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* /*block*/, int /*count*/) {}
};

// Records the selection as parameter 0.
class CabinetSim : public StandInRecord {
  public:
    bool selectCabinet(int selection) {
        if (static_cast<unsigned>(selection) > 4u) {
            return false;
        }
        record(0, static_cast<double>(selection));
        return true;
    }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* in, double* left, double* right, int count) {
        for (int i = 0; i < count; ++i) {
            left[i] = in[i];
            right[i] = in[i];
        }
    }
};

class StereoChorus : public StandInRecord {
  public:
    void setParameter(int index, double x) { record(index, x); }
    void setAllParameters(bool on, int mode, double speed, double depth, double level, double delay,
                          double cutoff) {
        setParameter(0, on ? 1.0 : 0.0);
        setParameter(1, static_cast<double>(mode));
        setParameter(2, speed);
        setParameter(3, depth);
        setParameter(4, level);
        setParameter(5, delay);
        setParameter(6, cutoff);
    }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* /*left*/, double* /*right*/, int /*n*/) {}
};

class ReverbUnit : public StandInRecord {
  public:
    void setParameter(int index, double x) { record(index, x); }
    void setAllParameters(unsigned char on, double level) {
        setParameter(0, static_cast<double>(on));
        setParameter(1, level);
    }
    void setDecay(double value) {
        lastDecay_ = value;
        ++decayCalls_;
    }
    void setDamping(double value) {
        lastDamping_ = value;
        ++dampingCalls_;
    }
    void setSampleRate(double fs) { recordRate(fs); }
    void process(double* /*left*/, double* /*right*/, int /*count*/) {}

    double lastDecay() const { return lastDecay_; }
    int decayCalls() const { return decayCalls_; }
    double lastDamping() const { return lastDamping_; }
    int dampingCalls() const { return dampingCalls_; }

  private:
    double lastDecay_ = std::numeric_limits<double>::quiet_NaN();
    int decayCalls_ = 0;
    double lastDamping_ = std::numeric_limits<double>::quiet_NaN();
    int dampingCalls_ = 0;
};

}  // namespace flm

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

}  // namespace flm

// Host controls: what a host automates, shows and saves for one plug-in
// instance. Each control keeps its value in its own integer representation;
// continuous controls also answer it as a double in their range.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pluginlib/four_char.h"

// A multiplier prefix the library puts in front of a value's text.
struct UnitPrefix {
    double scale;
    const char* symbol;
};

// Mega down to micro; a value is shown with the first prefix it reaches.
extern const UnitPrefix kStandardUnitPrefixes[];
extern const std::size_t kStandardUnitPrefixCount;

class CPluginControl {
  public:
    CPluginControl(OSType id, const char* name, std::int32_t defaultValue);
    virtual ~CPluginControl() = default;
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;

    OSType getID() const { return id_; }
    // The identifier as four characters, first character first.
    std::string getIDText() const;
    const std::string& getName() const { return name_; }

    virtual bool isContinuous() const = 0;
    virtual std::int32_t minValue() const = 0;
    virtual std::int32_t maxValue() const = 0;

    // The control's own representation; setValue clamps to minValue..maxValue.
    std::int32_t getValue() const { return value_.load(std::memory_order_relaxed); }
    void setValue(std::int32_t value);
    std::int32_t getDefaultValue() const { return defaultValue_; }

    // Continuous view of the value; discrete controls answer 0 and ignore it.
    virtual double getContinuous() const { return 0.0; }
    virtual std::int32_t continuousToValue(double) const { return 0; }
    virtual double valueToContinuous(std::int32_t) const { return 0.0; }

    // The text a host shows for a value, terminated within size.
    virtual void valueText(std::int32_t value, char* text, std::size_t size) const = 0;

  protected:
    std::int32_t clamp(std::int32_t value) const;
    // For a derived control whose default needs its own conversion.
    void setDefaultValue(std::int32_t value);

  private:
    OSType id_;
    std::string name_;
    std::int32_t defaultValue_;
    std::atomic<std::int32_t> value_;
};

// A continuous control from min to max. Values are held as a fraction of the
// range scaled to 0..kResolution, finer than any float in 0..1 can resolve.
class CPluginControl_Linear : public CPluginControl {
  public:
    static constexpr std::int32_t kResolution = 0x7FFFFFFF;

    // displayDigits is the number of fraction digits in the value text; the
    // prefix table picks the scale of the text.
    CPluginControl_Linear(OSType id, const char* name, double min, double max, double step,
                          double defaultValue, int displayDigits, const UnitPrefix* prefixes,
                          std::size_t prefixCount);

    bool isContinuous() const override { return true; }
    std::int32_t minValue() const override { return 0; }
    std::int32_t maxValue() const override { return kResolution; }
    double getContinuous() const override { return valueToContinuous(getValue()); }
    // Values outside the range, and NaN, land on the nearest end (NaN: min).
    std::int32_t continuousToValue(double x) const override;
    double valueToContinuous(std::int32_t value) const override;
    void valueText(std::int32_t value, char* text, std::size_t size) const override;

    double getMin() const { return min_; }
    double getMax() const { return max_; }
    double getStep() const { return step_; }
    int getDisplayDigits() const { return displayDigits_; }

  private:
    double min_;
    double max_;
    double step_;
    int displayDigits_;
    const UnitPrefix* prefixes_;
    std::size_t prefixCount_;
};

// A two-state control: 0 off, 1 on, shown with the library's state texts.
class CPluginControl_OnOff : public CPluginControl {
  public:
    CPluginControl_OnOff(OSType id, const char* name, bool defaultOn);

    bool isContinuous() const override { return false; }
    std::int32_t minValue() const override { return 0; }
    std::int32_t maxValue() const override { return 1; }
    void valueText(std::int32_t value, char* text, std::size_t size) const override;
};

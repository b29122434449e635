#include "platform/pluginlib/plugin_control.h"

#include <cmath>
#include <cstdio>

const UnitPrefix kStandardUnitPrefixes[] = {
    {1e6, "M"}, {1e3, "k"}, {1.0, ""}, {1e-3, "m"}, {1e-6, "u"},
};
const std::size_t kStandardUnitPrefixCount =
    sizeof kStandardUnitPrefixes / sizeof kStandardUnitPrefixes[0];

CPluginControl::CPluginControl(OSType id, const char* name, std::int32_t defaultValue)
    : id_(id), name_(name), defaultValue_(defaultValue), value_(defaultValue) {}

std::string CPluginControl::getIDText() const {
    return fourCharText(id_);
}

std::int32_t CPluginControl::clamp(std::int32_t value) const {
    if (value < minValue()) {
        return minValue();
    }
    if (value > maxValue()) {
        return maxValue();
    }
    return value;
}

void CPluginControl::setDefaultValue(std::int32_t value) {
    defaultValue_ = clamp(value);
    value_.store(defaultValue_, std::memory_order_relaxed);
}

void CPluginControl::setValue(std::int32_t value) {
    value_.store(clamp(value), std::memory_order_relaxed);
}

namespace {

// The fraction x is of min..max, with a degenerate range reading as its start.
double fractionOf(double x, double min, double max) {
    const double span = max - min;
    if (!(span != 0.0) || !std::isfinite(span)) {
        return 0.0;
    }
    return (x - min) / span;
}

}  // namespace

CPluginControl_Linear::CPluginControl_Linear(OSType id, const char* name, double min, double max,
                                             double step, double defaultValue, int displayDigits,
                                             const UnitPrefix* prefixes, std::size_t prefixCount)
    : CPluginControl(id, name, 0),
      min_(min),
      max_(max),
      step_(step),
      displayDigits_(displayDigits),
      prefixes_(prefixes),
      prefixCount_(prefixes != nullptr ? prefixCount : 0) {
    // The base cannot convert before this class exists.
    setDefaultValue(continuousToValue(defaultValue));
}

std::int32_t CPluginControl_Linear::continuousToValue(double x) const {
    const double f = fractionOf(x, min_, max_);
    if (!(f > 0.0)) {
        return 0;
    }
    if (f >= 1.0) {
        return kResolution;
    }
    return static_cast<std::int32_t>(std::lround(f * kResolution));
}

double CPluginControl_Linear::valueToContinuous(std::int32_t value) const {
    const std::int32_t v = clamp(value);
    if (v == kResolution) {
        return max_;
    }
    return min_ + (max_ - min_) * (static_cast<double>(v) / kResolution);
}

void CPluginControl_Linear::valueText(std::int32_t value, char* text, std::size_t size) const {
    if (size == 0) {
        return;
    }
    const double x = valueToContinuous(value);
    const double magnitude = std::fabs(x);
    const char* symbol = "";
    double scale = 1.0;
    if (magnitude > 0.0) {
        for (std::size_t k = 0; k < prefixCount_; ++k) {
            if (magnitude >= prefixes_[k].scale) {
                scale = prefixes_[k].scale;
                symbol = prefixes_[k].symbol;
                break;
            }
        }
    }
    const int digits = displayDigits_ < 0 ? 0 : (displayDigits_ > 9 ? 9 : displayDigits_);
    std::snprintf(text, size, "%.*f%s%s", digits, x / scale, *symbol != '\0' ? " " : "", symbol);
}

CPluginControl_OnOff::CPluginControl_OnOff(OSType id, const char* name, bool defaultOn)
    : CPluginControl(id, name, defaultOn ? 1 : 0) {}

void CPluginControl_OnOff::valueText(std::int32_t value, char* text, std::size_t size) const {
    if (size == 0) {
        return;
    }
    std::snprintf(text, size, "%s", clamp(value) != 0 ? "on" : "off");
}

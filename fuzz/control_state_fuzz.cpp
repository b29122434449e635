// libFuzzer target for the saved control state reader: any bytes must neither
// crash nor half-apply. A chunk the reader takes must survive a write and a
// re-read unchanged, and applying it to an instance must either change
// nothing (refused) or leave every control within its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pluginlib/control_state.h"
#include "platform/pluginlib/effect_process.h"

namespace {

// Controls like the plug-in's: continuous ' ld ' onwards, one on/off, bypass.
class Instance : public CEffectProcessRTAS {
  public:
    Instance() { initialize(nullptr, 44100.0); }
    int forwarded = 0;

  protected:
    void CreateParameterControls() override {
        for (OSType i = 0; i < 4; ++i) {
            addControl(new CPluginControl_Linear(fourCharCode(" ld ") + i, "Param", 0.0, 1.0, 0.001,
                                                 0.5, 1, nullptr, 0));
        }
        addControl(new CPluginControl_OnOff(fourCharCode("swch"), "Switch", false));
        declareMasterBypassControl(
            addControl(new CPluginControl_OnOff(fourCharCode("bypa"), "Master Bypass", false)));
    }
    void ForwardControlToParameter(std::int32_t) override { ++forwarded; }
    void RenderAudio(float**, float**, std::int32_t) override {}
    void getViewRect(std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*) override {}
};

bool sameEntries(const std::vector<ControlStateEntry>& a, const std::vector<ControlStateEntry>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        const bool continuous = a[k].type == 'd' || a[k].type == 'f';
        const double x = static_cast<double>(static_cast<float>(a[k].continuous));
        const bool valueSame = !continuous        ? a[k].discrete == b[k].discrete
                               : a[k].type == 'f' ? x == b[k].continuous
                                                  : a[k].continuous == b[k].continuous;
        if (a[k].type != b[k].type || a[k].name != b[k].name || !valueSame) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<ControlStateEntry> entries;
    const bool taken = readControlState(data, size, entries);
    if (!taken && !entries.empty()) {
        std::abort();
    }
    if (taken) {
        for (const ControlStateEntry& e : entries) {
            if (!std::isfinite(e.continuous) || e.name.size() > kControlStateMaxNameLength) {
                std::abort();
            }
        }
        const std::vector<std::uint8_t> again = writeControlState(entries);
        std::vector<ControlStateEntry> reread;
        if (!readControlState(again.data(), again.size(), reread) ||
            !sameEntries(entries, reread)) {
            std::abort();
        }
    }

    Instance instance;
    std::vector<std::int32_t> before;
    for (std::int32_t c = 1; c <= instance.getNumControls(); ++c) {
        before.push_back(instance.getControl(c)->getValue());
    }
    const bool applied = instance.loadControlState(data, size);
    if (applied != taken) {
        std::abort();
    }
    for (std::int32_t c = 1; c <= instance.getNumControls(); ++c) {
        const CPluginControl* control = instance.getControl(c);
        const std::int32_t v = control->getValue();
        if (v < control->minValue() || v > control->maxValue()) {
            std::abort();
        }
        if (!applied && v != before[static_cast<std::size_t>(c - 1)]) {
            std::abort();
        }
    }
    if ((!applied && instance.forwarded != 0) || instance.isMasterBypassed()) {
        std::abort();
    }
    return 0;
}

// libFuzzer target for the preset reader: any bytes, read as a file and as a
// string, must neither crash nor put a value into the plug-in that is not a
// finite float, and whatever is applied must survive a write and a re-read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/preset_document.h"

namespace {

struct CheckingPlugin {
    float values[flm::kParameterCount] = {};
    int calls = 0;

    float getParameter(int index) { return values[index]; }
    void setParameter(int index, float value) {
        if (index < 0 || index >= flm::kParameterCount || !std::isfinite(value)) {
            std::abort();
        }
        values[index] = value;
        ++calls;
    }
};

void checkApplied(const CheckingPlugin& plugin) {
    if (plugin.calls != 0 && plugin.calls != flm::kParameterCount) {
        std::abort();
    }
    if (plugin.calls == 0) {
        return;
    }
    const std::string text = flm::presetDocumentText(plugin.values);
    CheckingPlugin again;
    pugi::xml_document document;
    flm::applyPresetXml(flm::parsePresetText(document, text.data(), text.size()), &again);
    for (int i = 0; i < flm::kParameterCount; ++i) {
        const float a = plugin.values[i];
        const float b = again.values[i];
        // "%g" keeps six significant digits.
        if (std::fabs(a - b) > 1e-5f * std::fabs(a) + 1e-37f) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    {
        CheckingPlugin plugin;
        pugi::xml_document document;
        flm::applyPresetXml(flm::parsePresetText(document, bytes, size), &plugin);
        checkApplied(plugin);
    }
    {
        const std::string text(bytes, size);
        CheckingPlugin plugin;
        flm::loadPresetFromString(text.c_str(), &plugin);
        checkApplied(plugin);
    }
    return 0;
}

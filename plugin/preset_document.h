// Preset documents: one XML element, FLMProPreset, with one attribute per
// parameter named by its preset key. The writer puts all 53 in key order; the
// reader looks each key up by name and sets the parameters in key order.
//
// The functions take the plug-in as a template argument: anything with
// float getParameter(int) and void setParameter(int, float), in practice the
// Effect. Values go through plain setParameter, so the host is not told.
#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string>

#include "plugin/parameter_table.h"

namespace flm {

// Longest text loadPresetFromString parses; the rest is cut off.
constexpr int kPresetStringLimit = 2047;

// The one line a document without an FLMProPreset root prints to stderr.
extern const char* const kInvalidPresetMessage;

// Adds key="value" to element, the value formatted by "%g".
void setPresetAttribute(pugi::xml_node element, const char* key, double value);
// The value of the attribute, 0.5 when it is missing. A text that does not
// begin with a number, or whose number is not finite or does not fit a float,
// also reads 0.5, so that no preset can put NaN or infinity into the engine.
double getPresetAttribute(pugi::xml_node element, const char* key);

// The whole file text of a document holding values[i] for parameter i:
// prolog line, the element on one line, a closing line feed.
std::string presetDocumentText(const float* values);
// The 53 values of element in parameter index order. False, after printing
// the invalid-preset line, when element is not an FLMProPreset root.
bool readPresetValues(pugi::xml_node element, float* values);
// Parses text of the given length into document and returns its root: the
// first element, kept from the partial tree when the text is malformed after
// the root's start tag; null when there is no element or when the text ends
// or breaks inside the root's start tag.
pugi::xml_node parsePresetText(pugi::xml_document& document, const char* text, std::size_t length);
// Reads the whole file; false when it cannot be opened.
bool readPresetFile(const char* path, std::string& contents);

// Checks the root and sets the 53 parameters from it in key order.
template <class Plugin>
void applyPresetXml(pugi::xml_node element, Plugin* effect) {
    float values[kParameterCount];
    if (!readPresetValues(element, values)) {
        return;
    }
    for (int position = 0; position < kParameterCount; ++position) {
        const int index = kPresetKeyOrder[position];
        effect->setParameter(index, values[index]);
    }
}

// Parses at most kPresetStringLimit characters of text and applies them.
template <class Plugin>
void loadPresetFromString(const char* text, Plugin* effect) {
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(kPresetStringLimit) && text[length] != '\0') {
        ++length;
    }
    pugi::xml_document document;
    applyPresetXml(parsePresetText(document, text, length), effect);
}

// Reads and applies a preset file; a file that cannot be opened changes
// nothing and reports nothing.
template <class Plugin>
void loadPresetFromFile(const char* path, Plugin* effect) {
    std::string contents;
    if (!readPresetFile(path, contents)) {
        return;
    }
    pugi::xml_document document;
    applyPresetXml(parsePresetText(document, contents.data(), contents.size()), effect);
}

// Writes the current values as a preset file, replacing one of that name; a
// path that cannot be opened for writing is skipped without a message.
bool writePresetFile(const char* path, const std::string& text);
template <class Plugin>
void savePresetToFile(const char* path, Plugin* effect) {
    float values[kParameterCount];
    for (int position = 0; position < kParameterCount; ++position) {
        const int index = kPresetKeyOrder[position];
        values[index] = effect->getParameter(index);
    }
    writePresetFile(path, presetDocumentText(values));
}

}  // namespace flm

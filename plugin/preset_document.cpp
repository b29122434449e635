#include "plugin/preset_document.h"

#include <locale.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace flm {

namespace {

const char* const kRootName = "FLMProPreset";
const char* const kProlog = "<?xml version=\"1.0\" ?>\n";

class StringWriter : public pugi::xml_writer {
  public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

  private:
    std::string& out_;
};

// Preset files are exchanged between machines, so their numbers always use
// the C locale's decimal point, whatever locale the host application set.
locale_t cNumericLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The element last in document order, which is the one created last.
pugi::xml_node lastElement(pugi::xml_node scope) {
    pugi::xml_node found;
    for (;;) {
        pugi::xml_node child = scope.last_child();
        while (child && child.type() != pugi::node_element) {
            child = child.previous_sibling();
        }
        if (!child) {
            return found;
        }
        found = child;
        scope = child;
    }
}

}  // namespace

const char* const kInvalidPresetMessage =
    "Korvane FLM Pro:: Invalid XML. Should be a <FLMProPreset> object.\n";

void setPresetAttribute(pugi::xml_node element, const char* key, double value) {
    // "%g" in the C locale: six significant digits, trailing zeros dropped.
    char text[64];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6);
    *end.ptr = '\0';
    element.append_attribute(key).set_value(text);
}

double getPresetAttribute(pugi::xml_node element, const char* key) {
    const pugi::xml_attribute attribute = element.attribute(key);
    if (!attribute) {
        return 0.5;
    }
    // As "%lg" in the C locale: leading space skipped, the longest leading
    // number taken.
    const char* text = attribute.value();
    char* end = nullptr;
    // Should the C locale object be unobtainable (out of memory), the
    // process locale is the only one left.
    const locale_t c = cNumericLocale();
    const double value =
        c != static_cast<locale_t>(0) ? strtod_l(text, &end, c) : std::strtod(text, &end);
    if (end == text) {
        return 0.5;
    }
    // The value reaches the engine as a float.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        return 0.5;
    }
    return value;
}

std::string presetDocumentText(const float* values) {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(kRootName);
    for (int position = 0; position < kParameterCount; ++position) {
        const int index = kPresetKeyOrder[position];
        setPresetAttribute(element, kParameterTable[index].presetKey, values[index]);
    }
    std::string text = kProlog;
    StringWriter writer(text);
    element.print(writer, "", pugi::format_raw | pugi::format_no_empty_element_tags,
                  pugi::encoding_utf8);
    text += '\n';
    return text;
}

bool readPresetValues(pugi::xml_node element, float* values) {
    if (!element || element.type() != pugi::node_element ||
        std::strcmp(element.name(), kRootName) != 0) {
        std::fputs(kInvalidPresetMessage, stderr);
        return false;
    }
    for (int index = 0; index < kParameterCount; ++index) {
        values[index] =
            static_cast<float>(getPresetAttribute(element, kParameterTable[index].presetKey));
    }
    return true;
}

pugi::xml_node parsePresetText(pugi::xml_document& document, const char* text, std::size_t length) {
    const pugi::xml_parse_result result =
        document.load_buffer(text, length, pugi::parse_default, pugi::encoding_auto);
    const pugi::xml_node root = document.document_element();
    // Past an error pugixml keeps the tree read so far, so a document broken
    // after its root start tag still applies. An error inside a start tag
    // belongs to the element created last; when that is the root, its start
    // tag was never read whole and the document has no root.
    const bool brokenStartTag = result.status == pugi::status_bad_start_element ||
                                result.status == pugi::status_bad_attribute;
    if (brokenStartTag && lastElement(document) == root) {
        return pugi::xml_node();
    }
    return root;
}

bool readPresetFile(const char* path, std::string& contents) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    contents.clear();
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        contents.append(chunk, got);
    }
    std::fclose(file);
    return true;
}

bool writePresetFile(const char* path, const std::string& text) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    // Write and close errors are not reported, as with the open.
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return true;
}

}  // namespace flm

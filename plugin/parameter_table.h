// The plug-in's 53 parameters as data: the name and unit label it reports, the
// kind of value with its display texts, and the key and position of each in a
// preset document. Index i of the table is parameter index i everywhere.
#pragma once

#include "engine/amp_engine.h"

namespace flm {

// One index space for the plug-in, the engine's parameter map and the window.
constexpr int kParameterCount = AmpEngine::kParameterCount;

enum class ParameterKind { Continuous, Switch, Selector };

struct ParameterInfo {
    // Full short name; the plug-in stores and reports the first 8 characters.
    const char* name;
    const char* label;
    ParameterKind kind;
    // Number of positions of a switch or selector (0 when continuous).
    int positions;
    // Texts of positions 1..positions.
    const char* texts[5];
    // Attribute name in a preset document and its 1-based place there.
    const char* presetKey;
    int presetPosition;
};

extern const ParameterInfo kParameterTable[kParameterCount];

// Parameter indices in preset document order (position 1 first).
extern const int kPresetKeyOrder[kParameterCount];

// The text of the position that value v selects for switch or selector i, or
// null for a continuous parameter, an index outside 0..52 or a position
// outside 1..n.
const char* parameterPositionText(int index, double value);

// Index whose preset key is key (exact), or -1.
int parameterIndexOfKey(const char* key);

}  // namespace flm

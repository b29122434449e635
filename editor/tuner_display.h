// What the tuner display shows for a reading of the tuner.
#pragma once

#include <cstddef>
#include <cstdint>

namespace flm {

struct TunerLeds {
    float flat;
    float sharp;
};

// Flat lit below the in-tune band, sharp above it, both within it
// (0.45 to 0.55, edges included).
constexpr TunerLeds tunerLedsFor(double deviation) {
    return {deviation <= 0.55 ? 1.0f : 0.0f, deviation >= 0.45 ? 1.0f : 0.0f};
}

// The label text for a reading: the five notes the tuner names with both a
// sharp and a flat ("A# / Bb") show the sharp alone; "--" stays "--".
void tunerLabelText(std::int32_t noteIndex, const char* name, char* text, std::size_t size);

}  // namespace flm

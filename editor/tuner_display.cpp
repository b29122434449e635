#include "editor/tuner_display.h"

#include <cstdio>
#include <cstring>

namespace flm {

void tunerLabelText(std::int32_t noteIndex, const char* name, char* text, std::size_t size) {
    const char* shown = name;
    if (std::strcmp(name, "--") != 0 && noteIndex >= 0) {
        switch (noteIndex % 12) {
            case 2:
                shown = "C#";
                break;
            case 4:
                shown = "D#";
                break;
            case 7:
                shown = "F#";
                break;
            case 9:
                shown = "G#";
                break;
            case 11:
                shown = "A#";
                break;
            default:
                break;
        }
    }
    std::snprintf(text, size, "%s", shown);
}

}  // namespace flm

// Four-character identifiers as the host library takes them: a 32-bit value
// whose most significant byte holds the first character, packed the same way
// as the plug-in interface's identifiers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vst/aeffect.h"

using OSType = std::uint32_t;

constexpr OSType fourCharCode(const char (&id)[5]) {
    return static_cast<OSType>(fourCharId(id));
}

// The four characters of an identifier, first character first.
inline std::string fourCharText(OSType id) {
    return std::string{static_cast<char>((id >> 24) & 0xFF), static_cast<char>((id >> 16) & 0xFF),
                       static_cast<char>((id >> 8) & 0xFF), static_cast<char>(id & 0xFF)};
}

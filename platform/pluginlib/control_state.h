// The saved control state: the chunk in which a host keeps an instance's
// control values with its documents. Layout: the total size (a 32-bit integer
// in the machine's own order), the rest of a 56-byte chunk header, the marker
// 01 01 01 01, then one entry per control: a type prefix ("d_", "l_", "f_" or
// "s_"), the identifier text with its NUL, padding to a multiple of 4 counted
// from the marker, and the value, most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pluginlib/four_char.h"

constexpr OSType kControlStateChunkType = fourCharCode("elck");
constexpr char kControlStateChunkName[] = "Complete Controls State";
constexpr std::size_t kControlStateHeaderSize = 56;
// Longest entry name the reader takes, without its NUL.
constexpr std::size_t kControlStateMaxNameLength = 255;

// One control's saved value, as written or as read back.
struct ControlStateEntry {
    // 'd' double, 'l' 32-bit integer, 'f' 32-bit float, 's' 16-bit integer.
    char type = 'd';
    std::string name;
    double continuous = 0.0;    // 'd' and 'f'
    std::int32_t discrete = 0;  // 'l' and 's'
};

// The whole chunk for these entries, header included.
std::vector<std::uint8_t> writeControlState(const std::vector<ControlStateEntry>& entries);

// Reads a whole chunk of size bytes into entries. Returns false, leaving
// entries empty, when the chunk is to be ignored (data of 4 bytes or less, a
// different marker) or is unsound: a declared size beyond the real one, an
// entry cut short, an unknown type, a name without its NUL within the limit,
// or a value that is not finite.
bool readControlState(const std::uint8_t* data, std::size_t size,
                      std::vector<ControlStateEntry>& entries);

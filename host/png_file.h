// Writes a frame of 0xAARRGGBB pixels as an RGBA PNG that appears under its
// name only when complete.
#pragma once

#include <cstdint>
#include <string>

namespace flmhost {

// rows are strideBytes apart, top row first. Writes a temporary file beside
// path and renames it into place; throws HostError (leaving path as it was)
// when the file cannot be written.
void writePngFile(const std::string& path, int width, int height, const std::uint32_t* pixels,
                  int strideBytes);

}  // namespace flmhost

// A 32-bit image in memory: the window's frame buffer and the pixels of
// decoded pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/gui_types.h"

namespace VSTGUI {

// Pixels are 32-bit words 0xAARRGGBB in native byte order, rows top to bottom,
// no padding. Pictures hold premultiplied alpha; the frame buffer is opaque
// (alpha 255) once drawn. On a little-endian machine the words are the byte
// order B, G, R, A, which is what a 24-bit TrueColor X server takes directly.
struct PixelBuffer {
    CCoord width = 0;
    CCoord height = 0;
    std::vector<std::uint32_t> pixels;

    PixelBuffer() = default;
    PixelBuffer(CCoord w, CCoord h, std::uint32_t fill = 0xFF000000u);

    std::uint32_t* row(CCoord y) {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    const std::uint32_t* row(CCoord y) const {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    std::uint32_t pixel(CCoord x, CCoord y) const { return row(y)[x]; }
    CRect bounds() const { return CRect(0, 0, width, height); }

    // Writes the pixels as an 8-bit RGBA PNG (alpha un-premultiplied); false
    // when the file cannot be written. The file is replaced only on success.
    bool writePng(const char* path) const;
};

// 0xAARRGGBB from straight channels, premultiplying by alpha.
std::uint32_t premultiply(CColor color);

}  // namespace VSTGUI

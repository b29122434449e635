#include "platform/gui/pixel_buffer.h"

#include <png.h>

#include <cstdio>
#include <string>

namespace VSTGUI {

PixelBuffer::PixelBuffer(CCoord w, CCoord h, std::uint32_t fill)
    : width(w > 0 ? w : 0),
      height(h > 0 ? h : 0),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

std::uint32_t premultiply(CColor color) {
    const std::uint32_t a = color.alpha;
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale(color.red) << 16) | (scale(color.green) << 8) | scale(color.blue);
}

namespace {

// RGBA bytes of one premultiplied pixel, alpha taken out again.
void unpremultiply(std::uint32_t p, png_byte* out) {
    const std::uint32_t a = p >> 24;
    std::uint32_t c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t v = a == 0 ? 0 : (c[i] * 255 + a / 2) / a;
        out[i] = static_cast<png_byte>(v > 255 ? 255 : v);
    }
    out[3] = static_cast<png_byte>(a);
}

bool writeRows(std::FILE* file, const PixelBuffer& buffer) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(buffer.width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(buffer.width),
                 static_cast<png_uint_32>(buffer.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (CCoord y = 0; y < buffer.height; ++y) {
        const std::uint32_t* src = buffer.row(y);
        for (CCoord x = 0; x < buffer.width; ++x) {
            unpremultiply(src[x], &row[static_cast<std::size_t>(x) * 4]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool PixelBuffer::writePng(const char* path) const {
    if (path == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // Written beside the target and renamed, so a failed write leaves an
    // existing file as it was.
    const std::string temp = std::string(path) + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = writeRows(file, *this);
    ok = (std::fclose(file) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path) == 0) {
        return true;
    }
    std::remove(temp.c_str());
    return false;
}

}  // namespace VSTGUI

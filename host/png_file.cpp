#include "host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/temp_file.h"

namespace flmhost {

void writePngFile(const std::string& path, int width, int height, const std::uint32_t* pixels,
                  int strideBytes) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height) * 4);
    const auto* rows = reinterpret_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(strideBytes));
        unsigned char* to =
            rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            to[4 * x] = static_cast<unsigned char>(p >> 16);
            to[4 * x + 1] = static_cast<unsigned char>(p >> 8);
            to[4 * x + 2] = static_cast<unsigned char>(p);
            to[4 * x + 3] = static_cast<unsigned char>(p >> 24);
        }
    }

    TempFile temp(path, "snapshot");
    std::FILE* file = fdopen(temp.fd(), "wb");
    if (file == nullptr) {
        temp.fail(std::strerror(errno));
    }
    temp.releaseFd();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_stdio(&image, file, 0, rgba.data(), 0, nullptr) != 0;
    const std::string message = written ? std::string() : std::string(image.message);
    png_image_free(&image);
    const bool flushed = std::fflush(file) == 0;
    const int why = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) {
        temp.fail(message);
    }
    if (!flushed || !closed) {
        temp.fail(std::strerror(why != 0 ? why : errno));
    }
    temp.commit();
}

}  // namespace flmhost

#include "platform/gui/bitmap.h"

#include <png.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/gui/draw_context.h"

#ifdef FLM_GUI_HAVE_EMBEDDED_RESOURCES
#include "resources/embedded_resources.h"
#endif

namespace VSTGUI {

namespace {

PngResource embeddedPng(int number) {
#ifdef FLM_GUI_HAVE_EMBEDDED_RESOURCES
    const flm::EmbeddedResource r = flm::findPngResource(number);
    return PngResource{r.data, r.size};
#else
    (void)number;
    return PngResource{nullptr, 0};
#endif
}

struct BitmapRegistry {
    std::mutex mutex;
    PngResourceProvider provider = embeddedPng;
    // Decoded pictures by resource number, kept while any CBitmap shows one.
    std::map<int32, std::weak_ptr<const PixelBuffer>> cache;
    int32 live = 0;
    int32 decodes = 0;
};

BitmapRegistry& registry() {
    static BitmapRegistry r;
    return r;
}

std::shared_ptr<const PixelBuffer> emptyImage() {
    static const std::shared_ptr<const PixelBuffer> empty = std::make_shared<PixelBuffer>();
    return empty;
}

// Reads the PNG's header into image; false (nothing left to free) when the
// bytes are not a PNG of a size a picture of ours can have.
bool beginPng(const unsigned char* data, std::size_t size, png_image& image) {
    if (data == nullptr || size == 0) {
        return false;
    }
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        return false;
    }
    // Window art is small; anything huge is not a picture of ours.
    constexpr png_uint_32 kMaxSide = 16384;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

bool decodePng(const unsigned char* data, std::size_t size, PixelBuffer& out) {
    png_image image;
    if (!beginPng(data, size, image)) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    PixelBuffer result(static_cast<CCoord>(image.width), static_cast<CCoord>(image.height), 0);
    for (std::size_t i = 0; i < result.pixels.size(); ++i) {
        const png_byte* p = &rgba[i * 4];
        result.pixels[i] = premultiply(CColor{p[0], p[1], p[2], p[3]});
    }
    out = std::move(result);
    return true;
}

CBitmap::CBitmap(int32 resourceNumber) : resourceID_(resourceNumber) {
    BitmapRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.live;
    auto found = r.cache.find(resourceNumber);
    if (found != r.cache.end()) {
        image_ = found->second.lock();
    }
    if (!image_) {
        const PngResource png =
            r.provider != nullptr ? r.provider(resourceNumber) : PngResource{nullptr, 0};
        auto decoded = std::make_shared<PixelBuffer>();
        ++r.decodes;
        if (decodePng(png.data, png.size, *decoded)) {
            image_ = decoded;
            r.cache[resourceNumber] = image_;
        } else {
            image_ = emptyImage();
        }
    }
}

CBitmap::CBitmap(CCoord width, CCoord height, const std::uint32_t* pixels) : resourceID_(-1) {
    auto image = std::make_shared<PixelBuffer>(width, height, 0);
    if (pixels != nullptr) {
        std::memcpy(image->pixels.data(), pixels, image->pixels.size() * sizeof(std::uint32_t));
    }
    image_ = image;
    BitmapRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.live;
}

CBitmap::~CBitmap() {
    BitmapRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.live;
    image_.reset();
    if (resourceID_ >= 0) {
        auto found = r.cache.find(resourceID_);
        if (found != r.cache.end() && found->second.expired()) {
            r.cache.erase(found);
        }
    }
}

bool CBitmap::getResourceSize(int32 resourceNumber, CCoord& width, CCoord& height) {
    width = 0;
    height = 0;
    BitmapRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.cache.find(resourceNumber);
    if (found != r.cache.end()) {
        if (const auto image = found->second.lock()) {
            width = image->width;
            height = image->height;
            return true;
        }
    }
    const PngResource png =
        r.provider != nullptr ? r.provider(resourceNumber) : PngResource{nullptr, 0};
    png_image image;
    if (!beginPng(png.data, png.size, image)) {
        return false;
    }
    width = static_cast<CCoord>(image.width);
    height = static_cast<CCoord>(image.height);
    png_image_free(&image);
    return true;
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& source) const {
    if (context != nullptr) {
        context->drawBitmap(*this, dest, source);
    }
}

void CBitmap::setResourceProvider(PngResourceProvider provider) {
    BitmapRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.provider = provider != nullptr ? provider : embeddedPng;
    // Pictures decoded from the old provider must not be handed out again.
    r.cache.clear();
}

bool CBitmap::embeddedResourcesLinked() {
#ifdef FLM_GUI_HAVE_EMBEDDED_RESOURCES
    return true;
#else
    return false;
#endif
}

int32 CBitmap::getLiveCount() {
    BitmapRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.live;
}

int32 CBitmap::getDecodeCount() {
    BitmapRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.decodes;
}

}  // namespace VSTGUI

// Pictures decoded from the PNG resources embedded in the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gui/pixel_buffer.h"
#include "platform/gui/reference_counter.h"

namespace VSTGUI {

class CDrawContext;

// Encoded PNG bytes of one resource; {nullptr, 0} for an unknown number.
struct PngResource {
    const unsigned char* data;
    std::size_t size;
};
using PngResourceProvider = PngResource (*)(int number);

// A decoded picture, premultiplied 0xAARRGGBB (see PixelBuffer). Pictures of
// one resource number that are alive at the same time share one decoding.
class CBitmap : public CReferenceCounter {
  public:
    // Decodes the embedded PNG of that number; an unknown number or a broken
    // PNG gives an empty picture (0 x 0) that draws nothing.
    explicit CBitmap(int32 resourceNumber);
    // A picture of the given size from premultiplied pixels, copied; all
    // transparent when pixels is null.
    CBitmap(CCoord width, CCoord height, const std::uint32_t* pixels = nullptr);
    ~CBitmap() override;

    CCoord getWidth() const { return image_->width; }
    CCoord getHeight() const { return image_->height; }
    bool isLoaded() const { return image_->width > 0 && image_->height > 0; }
    // The resource number, or -1 for a picture made from pixels.
    int32 getResourceID() const { return resourceID_; }
    const PixelBuffer& getPixels() const { return *image_; }

    // Blends the part of the picture that starts at source offset over the
    // destination rectangle (view coordinates) with its alpha.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& source = CPoint()) const;

    // The size of the embedded PNG of that number, read from its header
    // without decoding the picture (or from a decoded copy still alive);
    // false, with 0 x 0, for an unknown number or an unreadable header.
    static bool getResourceSize(int32 resourceNumber, CCoord& width, CCoord& height);

    // Where CBitmap(number) finds its PNG bytes. By default the plug-in's
    // embedded resources; tests install their own. nullptr restores the default.
    static void setResourceProvider(PngResourceProvider provider);
    // Whether the plug-in's own pictures are built in (the default provider
    // finds them).
    static bool embeddedResourcesLinked();
    // Pictures alive in the process.
    static int32 getLiveCount();
    // Number of PNG decodings done so far (shared pictures decode once).
    static int32 getDecodeCount();

  private:
    int32 resourceID_;
    std::shared_ptr<const PixelBuffer> image_;
};

// Decodes PNG bytes into premultiplied rows; false on any decoding error.
bool decodePng(const unsigned char* data, std::size_t size, PixelBuffer& out);

}  // namespace VSTGUI

#include "platform/gui/draw_context.h"

#include "platform/gui/bitmap.h"
#include "platform/gui/text_renderer.h"

namespace VSTGUI {

namespace {

// Premultiplied source over premultiplied destination.
inline std::uint32_t blendOver(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t a = src >> 24;
    if (a == 255) {
        return src;
    }
    if (a == 0) {
        return dst;
    }
    const std::uint32_t inv = 255 - a;
    auto channel = [&](int shift) {
        const std::uint32_t s = (src >> shift) & 0xFF;
        const std::uint32_t d = (dst >> shift) & 0xFF;
        const std::uint32_t v = s + (d * inv + 127) / 255;
        return (v > 255 ? 255 : v) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

CDrawContext::CDrawContext(PixelBuffer* target)
    : target_(target), fontSize_(fontSize(kNormalFont)) {
    if (target_ != nullptr) {
        clip_ = target_->bounds();
    }
}

void CDrawContext::setClipRect(const CRect& clip) {
    clip_ = clip;
    clip_.bound(target_ != nullptr ? target_->bounds() : CRect());
}

void CDrawContext::setFont(CFont font, int32 size) {
    font_ = font;
    fontSize_ = size > 0 ? size : fontSize(font);
}

CRect CDrawContext::toClippedBuffer(const CRect& rect) const {
    CRect r = rect;
    r.offset(offset_.x, offset_.y);
    r.bound(clip_);
    return r;
}

void CDrawContext::fillRect(const CRect& rect) {
    if (target_ == nullptr) {
        return;
    }
    const CRect r = toClippedBuffer(rect);
    const std::uint32_t color = premultiply(fillColor_);
    for (CCoord y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = target_->row(y);
        for (CCoord x = r.left; x < r.right; ++x) {
            row[x] = blendOver(color, row[x]);
        }
    }
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& source) {
    if (target_ == nullptr || !bitmap.isLoaded()) {
        return;
    }
    const PixelBuffer& image = bitmap.getPixels();
    // The part of dest the picture covers from the source offset on.
    CRect covered(dest.left, dest.top, dest.left + (image.width - source.x),
                  dest.top + (image.height - source.y));
    covered.bound(dest);
    // Source pixels left of or above the picture do not exist.
    if (source.x < 0) {
        covered.left = std::max(covered.left, dest.left - source.x);
    }
    if (source.y < 0) {
        covered.top = std::max(covered.top, dest.top - source.y);
    }
    const CRect r = toClippedBuffer(covered);
    // Buffer pixel (x, y) shows picture pixel (x - dx, y - dy).
    const CCoord dx = dest.left + offset_.x - source.x;
    const CCoord dy = dest.top + offset_.y - source.y;
    for (CCoord y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* src = image.row(y - dy);
        std::uint32_t* row = target_->row(y);
        for (CCoord x = r.left; x < r.right; ++x) {
            row[x] = blendOver(src[x - dx], row[x]);
        }
    }
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align) {
    if (target_ == nullptr || text == nullptr || *text == 0) {
        return;
    }
    TextRenderer& renderer = TextRenderer::instance();
    int32 ascent = 0;
    int32 descent = 0;
    renderer.metrics(fontSize_, ascent, descent);
    const int32 width = renderer.measure(text, fontSize_);
    CRect r = rect;
    r.offset(offset_.x, offset_.y);
    int32 x = r.left;
    if (align == kCenterText) {
        x = r.left + (r.width() - width) / 2;
    } else if (align == kRightText) {
        x = r.right - width;
    }
    const int32 baseline = r.top + (r.height() - (ascent + descent)) / 2 + ascent;
    CRect clip = r;
    clip.bound(clip_);
    renderer.draw(*target_, clip, x, baseline, text, fontSize_, fontColor_);
}

int32 CDrawContext::getStringWidth(const char* text) {
    return TextRenderer::instance().measure(text, fontSize_);
}

}  // namespace VSTGUI

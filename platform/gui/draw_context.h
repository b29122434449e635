// Drawing into a pixel buffer: filled rectangles, picture blits with alpha and
// label text, all clipped to the area being redrawn.
#pragma once

#include "platform/gui/gui_types.h"
#include "platform/gui/pixel_buffer.h"

namespace VSTGUI {

class CBitmap;

// Coordinates given to the drawing calls are those of the view being drawn
// (its container's); the offset turns them into buffer pixels. The clip
// rectangle is in buffer pixels and never extends past the buffer.
class CDrawContext {
  public:
    explicit CDrawContext(PixelBuffer* target);

    PixelBuffer* getBuffer() const { return target_; }

    void setClipRect(const CRect& clip);
    void getClipRect(CRect& clip) const { clip = clip_; }
    const CRect& getClipRect() const { return clip_; }
    // Clip and offset in force at the time of the call.
    void setOffset(const CPoint& offset) { offset_ = offset; }
    const CPoint& getOffset() const { return offset_; }

    void setFillColor(const CColor& color) { fillColor_ = color; }
    const CColor& getFillColor() const { return fillColor_; }
    void setFontColor(const CColor& color) { fontColor_ = color; }
    const CColor& getFontColor() const { return fontColor_; }
    void setFont(CFont font, int32 size = 0);
    CFont getFont() const { return font_; }
    int32 getFontSize() const { return fontSize_; }

    // Blends the fill colour over the rectangle.
    void fillRect(const CRect& rect);
    // Blends the part of the picture that starts at source offset over dest.
    void drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& source = CPoint());
    // Draws the text in the font colour within rect, vertically centred and
    // aligned as asked; nothing is filled behind it.
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText);
    // Width in pixels the text takes in the current font.
    int32 getStringWidth(const char* text);

  private:
    // Buffer-pixel rectangle of a view rectangle, cut to the clip.
    CRect toClippedBuffer(const CRect& rect) const;

    PixelBuffer* target_;
    CRect clip_;
    CPoint offset_;
    CColor fillColor_ = kWhiteCColor;
    CColor fontColor_ = kWhiteCColor;
    CFont font_ = kNormalFont;
    int32 fontSize_;
};

}  // namespace VSTGUI

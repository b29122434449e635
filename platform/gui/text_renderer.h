// Label text through FreeType, in the face fontconfig picks for "Arial".
// Internal to the toolkit.
#pragma once

#include <string>

#include "platform/gui/gui_types.h"
#include "platform/gui/pixel_buffer.h"

namespace VSTGUI {

class TextRenderer {
  public:
    // The process's one renderer; the face is looked up on first use.
    static TextRenderer& instance();

    // False when no face could be loaded; text then draws nothing.
    bool available();
    // Path of the face file in use (empty when none).
    std::string facePath();
    // Advance width of the text in pixels at the pixel size.
    int32 measure(const char* text, int32 pixelSize);
    // Draws the text with its baseline starting at (x, baseline), buffer
    // pixels, blending color by the glyph coverage, within clip.
    void draw(PixelBuffer& target, const CRect& clip, int32 x, int32 baseline, const char* text,
              int32 pixelSize, CColor color);
    // Ascent and descent (positive, below the baseline) at the pixel size.
    void metrics(int32 pixelSize, int32& ascent, int32& descent);

  private:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    struct Impl;
    Impl* impl_;
};

}  // namespace VSTGUI

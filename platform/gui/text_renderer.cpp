#include "platform/gui/text_renderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace VSTGUI {

struct TextRenderer::Impl {
    std::mutex mutex;
    bool tried = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string path;

    // Loads the face on first use; true when there is one.
    bool load() {
        if (tried) {
            return face != nullptr;
        }
        tried = true;
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return false;
        }
        int index = 0;
        // A configuration of our own, released once the file is known: the
        // host's use of fontconfig stays untouched and nothing is left behind.
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (config != nullptr) {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
            if (pattern != nullptr) {
                FcConfigSubstitute(config, pattern, FcMatchPattern);
                FcDefaultSubstitute(pattern);
                FcResult result = FcResultNoMatch;
                FcPattern* match = FcFontMatch(config, pattern, &result);
                if (match != nullptr) {
                    FcChar8* file = nullptr;
                    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                        file != nullptr) {
                        path = reinterpret_cast<const char*>(file);
                    }
                    FcPatternGetInteger(match, FC_INDEX, 0, &index);
                    FcPatternDestroy(match);
                }
                FcPatternDestroy(pattern);
            }
            FcConfigDestroy(config);
        }
        if (path.empty() || FT_New_Face(library, path.c_str(), index, &face) != 0) {
            face = nullptr;
            return false;
        }
        return true;
    }

    // Places each glyph of the text from pen position start (26.6 fixed
    // point), kerned, loaded with flags, and hands it to place with its pen
    // position; answers the pen position after the last glyph.
    template <typename Place>
    FT_Pos layout(const char* text, FT_Pos start, FT_Int32 flags, Place place) {
        FT_Pos pen = start;
        FT_UInt previous = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
            const FT_UInt glyph = FT_Get_Char_Index(face, *p);
            if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
                FT_Vector kern;
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0) {
                    pen += kern.x;
                }
            }
            previous = glyph;
            if (FT_Load_Glyph(face, glyph, flags) != 0) {
                continue;
            }
            place(face->glyph, pen);
            pen += face->glyph->advance.x;
        }
        return pen;
    }

    bool setSize(int32 pixelSize) {
        return face != nullptr && pixelSize > 0 &&
               FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0;
    }
};

TextRenderer& TextRenderer::instance() {
    static TextRenderer renderer;
    return renderer;
}

TextRenderer::TextRenderer() : impl_(new Impl) {}

TextRenderer::~TextRenderer() {
    if (impl_->face != nullptr) {
        FT_Done_Face(impl_->face);
    }
    if (impl_->library != nullptr) {
        FT_Done_FreeType(impl_->library);
    }
    delete impl_;
}

bool TextRenderer::available() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->load();
}

std::string TextRenderer::facePath() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->load();
    return impl_->path;
}

void TextRenderer::metrics(int32 pixelSize, int32& ascent, int32& descent) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    ascent = 0;
    descent = 0;
    if (!impl_->load() || !impl_->setSize(pixelSize)) {
        return;
    }
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    ascent = static_cast<int32>((m.ascender + 32) >> 6);
    descent = static_cast<int32>((-m.descender + 32) >> 6);
}

int32 TextRenderer::measure(const char* text, int32 pixelSize) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (text == nullptr || !impl_->load() || !impl_->setSize(pixelSize)) {
        return 0;
    }
    const FT_Pos end = impl_->layout(text, 0, FT_LOAD_DEFAULT, [](FT_GlyphSlot, FT_Pos) {});
    return static_cast<int32>((end + 32) >> 6);
}

namespace {

// Blends one rendered glyph (grey coverage) in the colour over the target,
// within area; pen is the glyph's pen position in 26.6 fixed point.
void blendGlyph(PixelBuffer& target, const CRect& area, FT_GlyphSlot slot, FT_Pos pen,
                int32 baseline, CColor color) {
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return;
    }
    const int32 left = static_cast<int32>((pen + 32) >> 6) + slot->bitmap_left;
    const int32 top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
        const int32 y = top + static_cast<int32>(row);
        if (y < area.top || y >= area.bottom) {
            continue;
        }
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
        std::uint32_t* dst = target.row(y);
        for (unsigned col = 0; col < bm.width; ++col) {
            const int32 px = left + static_cast<int32>(col);
            if (px < area.left || px >= area.right || src[col] == 0) {
                continue;
            }
            // Coverage times the colour's own alpha, over a premultiplied pixel.
            const std::uint32_t a =
                static_cast<std::uint32_t>((src[col] * color.alpha + 127) / 255);
            const std::uint32_t d = dst[px];
            auto mix = [a](std::uint32_t c, std::uint32_t under) {
                return (c * a + under * (255 - a) + 127) / 255;
            };
            const std::uint32_t outA = a + (((d >> 24) * (255 - a) + 127) / 255);
            dst[px] = (outA << 24) | (mix(color.red, (d >> 16) & 0xFF) << 16) |
                      (mix(color.green, (d >> 8) & 0xFF) << 8) | mix(color.blue, d & 0xFF);
        }
    }
}

}  // namespace

void TextRenderer::draw(PixelBuffer& target, const CRect& clip, int32 x, int32 baseline,
                        const char* text, int32 pixelSize, CColor color) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (text == nullptr || color.alpha == 0 || !impl_->load() || !impl_->setSize(pixelSize)) {
        return;
    }
    CRect area = clip;
    area.bound(target.bounds());
    impl_->layout(text, static_cast<FT_Pos>(x) << 6, FT_LOAD_RENDER,
                  [&](FT_GlyphSlot slot, FT_Pos pen) {
                      blendGlyph(target, area, slot, pen, baseline, color);
                  });
}

}  // namespace VSTGUI

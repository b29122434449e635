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
        if (FcInit()) {
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
            if (pattern != nullptr) {
                FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
                FcDefaultSubstitute(pattern);
                FcResult result = FcResultNoMatch;
                FcPattern* match = FcFontMatch(nullptr, pattern, &result);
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
        }
        if (path.empty() || FT_New_Face(library, path.c_str(), index, &face) != 0) {
            face = nullptr;
            return false;
        }
        return true;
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
    FT_Face face = impl_->face;
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const FT_UInt glyph = FT_Get_Char_Index(face, *p);
        if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0) {
                pen += kern.x;
            }
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
            pen += face->glyph->advance.x;
        }
        previous = glyph;
    }
    return static_cast<int32>((pen + 32) >> 6);
}

void TextRenderer::draw(PixelBuffer& target, const CRect& clip, int32 x, int32 baseline,
                        const char* text, int32 pixelSize, CColor color) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (text == nullptr || color.alpha == 0 || !impl_->load() || !impl_->setSize(pixelSize)) {
        return;
    }
    CRect area = clip;
    area.bound(target.bounds());
    FT_Face face = impl_->face;
    FT_Pos pen = static_cast<FT_Pos>(x) << 6;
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
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const int32 left = static_cast<int32>((pen + 32) >> 6) + slot->bitmap_left;
        const int32 top = baseline - slot->bitmap_top;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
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
                    // Coverage times the colour's own alpha, blended over.
                    const std::uint32_t a = (src[col] * color.alpha + 127) / 255;
                    const std::uint32_t d = dst[px];
                    auto mix = [a](std::uint32_t s, std::uint32_t t) {
                        return (s * a + t * (255 - a) + 127) / 255;
                    };
                    const std::uint32_t outA = a + (((d >> 24) * (255 - a) + 127) / 255);
                    dst[px] = (outA << 24) | (mix(color.red, (d >> 16) & 0xFF) << 16) |
                              (mix(color.green, (d >> 8) & 0xFF) << 8) | mix(color.blue, d & 0xFF);
                }
            }
        }
        pen += slot->advance.x;
    }
}

}  // namespace VSTGUI

// Helpers shared by the window toolkit tests: pictures whose pixels tell which
// sub-image was drawn, a listener and an editor that record what they hear.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/vstgui.h"

namespace guitest {

using namespace VSTGUI;

// Opaque colour marking sub-image i of a strip: blue channel i + 1, green the
// strip's own mark.
inline std::uint32_t stripColour(int index, int mark = 0x40) {
    return 0xFF000000u | (static_cast<std::uint32_t>(mark) << 8) |
           static_cast<std::uint32_t>(index + 1);
}

// Sub-image drawn at a frame-buffer pixel, or -1 when the pixel is not from a
// strip with that mark.
inline int stripIndexAt(const CFrame& frame, CCoord x, CCoord y, int mark = 0x40) {
    const std::uint32_t p = frame.getBuffer().pixel(x, y);
    if ((p & 0xFFFFFF00u) != (0xFF000000u | (static_cast<std::uint32_t>(mark) << 8))) {
        return -1;
    }
    return static_cast<int>(p & 0xFF) - 1;
}

// A strip of count sub-images of w x h, each filled with its stripColour.
inline CBitmap* makeStrip(CCoord w, CCoord h, int count, int mark = 0x40) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h * count));
    for (int i = 0; i < count; ++i) {
        for (CCoord p = 0; p < w * h; ++p) {
            pixels[static_cast<std::size_t>(i * w * h + p)] = stripColour(i, mark);
        }
    }
    return new CBitmap(w, h * count, pixels.data());
}

inline CBitmap* makeSolid(CCoord w, CCoord h, std::uint32_t colour) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), colour);
    return new CBitmap(w, h, pixels.data());
}

// Encodes straight RGBA bytes as a PNG in memory.
inline std::vector<unsigned char> encodePng(int w, int h, const std::vector<unsigned char>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<unsigned char> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// What a control told, in order: 'B' begin, 'V' valueChanged, 'E' end.
struct Event {
    char kind;
    int32 tag;
    float value;
};

class Recorder : public CControlListener, public VSTGUIEditorInterface {
  public:
    void valueChanged(CDrawContext*, CControl* control) override {
        events.push_back({'V', control->getTag(), control->getValue()});
    }
    void beginEdit(int32 index) override { events.push_back({'B', index, 0.0f}); }
    void endEdit(int32 index) override { events.push_back({'E', index, 0.0f}); }
    void doIdleStuff() override { ++idleSteps; }

    int count(char kind) const {
        int n = 0;
        for (const Event& e : events) {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }
    std::string kinds() const {
        std::string s;
        for (const Event& e : events) {
            s += e.kind;
        }
        return s;
    }
    std::vector<float> values() const {
        std::vector<float> v;
        for (const Event& e : events) {
            if (e.kind == 'V') {
                v.push_back(e.value);
            }
        }
        return v;
    }

    std::vector<Event> events;
    int idleSteps = 0;
};

// Press, optional moves, release, in frame coordinates.
inline void click(CFrame& frame, CCoord x, CCoord y, CButtonState buttons = kLButton) {
    CPoint p(x, y);
    frame.onMouseDown(p, buttons);
    CPoint q(x, y);
    frame.onMouseUp(q, buttons);
}

inline void drag(CFrame& frame, CPoint from, const std::vector<CPoint>& path,
                 CButtonState buttons = kLButton) {
    CPoint p = from;
    frame.onMouseDown(p, buttons);
    CPoint last = from;
    for (CPoint q : path) {
        last = q;
        frame.onMouseMoved(q, buttons);
    }
    frame.onMouseUp(last, buttons);
}

}  // namespace guitest

// Plain value types of the window toolkit: points, rectangles, colours, the
// mouse button-state word and the answers of mouse handlers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace VSTGUI {

using int32 = std::int32_t;
using uint8 = std::uint8_t;
// Whole pixels everywhere: the window is a fixed bitmap panel.
using CCoord = std::int32_t;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x_, CCoord y_) : x(x_), y(y_) {}

    CPoint& offset(CCoord dx, CCoord dy) {
        x += dx;
        y += dy;
        return *this;
    }
    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const CPoint& o) const { return !(*this == o); }
};

// left, top inclusive; right, bottom exclusive, so width is right - left.
struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b)
        : left(l), top(t), right(r), bottom(b) {}

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr CCoord getWidth() const { return width(); }
    constexpr CCoord getHeight() const { return height(); }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }

    CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Moves the top-left corner to (x, y), keeping the size.
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }

    constexpr bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr bool rectOverlap(const CRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // Shrinks this rectangle to its intersection with o (empty when apart).
    CRect& bound(const CRect& o) {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::max(left, std::min(right, o.right));
        bottom = std::max(top, std::min(bottom, o.bottom));
        return *this;
    }
    // Grows this rectangle to cover o as well; an empty one takes o.
    CRect& unite(const CRect& o) {
        if (o.isEmpty()) {
            return *this;
        }
        if (isEmpty()) {
            *this = o;
            return *this;
        }
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
        return *this;
    }
    constexpr bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const CRect& o) const { return !(*this == o); }
};

// Straight (not premultiplied) 8-bit channels; alpha 255 is opaque.
struct CColor {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    constexpr bool operator==(const CColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor MakeCColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) {
    return CColor{r, g, b, a};
}

constexpr CColor kTransparentCColor = {0, 0, 0, 0};
constexpr CColor kBlackCColor = {0, 0, 0, 255};
constexpr CColor kWhiteCColor = {255, 255, 255, 255};
constexpr CColor kGreyCColor = {127, 127, 127, 255};
constexpr CColor kRedCColor = {255, 0, 0, 255};
constexpr CColor kGreenCColor = {0, 255, 0, 255};
constexpr CColor kBlueCColor = {0, 0, 255, 255};

// The button-state word of mouse events: which buttons are down and which
// modifier keys are held. A left click with Control alone is exactly 34.
using CButtonState = int32;
constexpr CButtonState kLButton = 2;
constexpr CButtonState kRButton = 4;
constexpr CButtonState kMButton = 8;
constexpr CButtonState kShift = 16;
constexpr CButtonState kControl = 32;
constexpr CButtonState kAlt = 64;
constexpr CButtonState kApple = 128;  // the command (Super) key
constexpr CButtonState kModifierMask = 0xF0;

// What a mouse handler answers.
enum CMouseEventResult : int32 {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,  // the view takes the following moves and the release
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

// The toolkit's named fonts; all are "Arial" at the size fontSize gives.
enum CFont : int32 {
    kSystemFont = 0,
    kNormalFontVeryBig,    // 18, the largest normal font
    kNormalFontBig,        // 14
    kNormalFont,           // 12, the default of labels
    kNormalFontSmall,      // 11
    kNormalFontSmaller,    // 10
    kNormalFontVerySmall,  // 9
    kSymbolFont,           // 13
};

// Pixel size of a named font; kNormalFont for an unknown one.
int32 fontSize(CFont font);

enum CHoriTxtAlign : int32 {
    kLeftText = 0,
    kCenterText,
    kRightText,
};

// Drag behaviour of knobs: one setting for the whole toolkit.
enum CKnobMode : int32 {
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

}  // namespace VSTGUI

#include "platform/gui/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gui/frame.h"
#include "platform/gui/gui_editor.h"

namespace VSTGUI {

namespace {

float clampTo(float v, float lo, float hi) {
    return std::min(hi, std::max(lo, v));
}

// The value as a fraction of the control's range, within 0 and 1.
float normalized(float value, float min, float max) {
    if (!(max > min)) {
        return 0.0f;
    }
    return clampTo((value - min) / (max - min), 0.0f, 1.0f);
}

// Sub-image of a strip of count images for a fraction; nearest rounds, else
// the one at or below.
int32 subImageIndex(float fraction, int32 count, bool nearest) {
    if (count <= 1) {
        return 0;
    }
    const float position = fraction * static_cast<float>(count - 1) + (nearest ? 0.5f : 0.0f);
    const int32 index = static_cast<int32>(clampTo(position, 0.0f, static_cast<float>(count - 1)));
    return std::min(count - 1, std::max<int32>(0, index));
}

}  // namespace

// ---------------------------------------------------------------------------

CControl::CControl(const CRect& size, CControlListener* listener, int32 tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag) {
    setBackground(background);
    // Never drawn yet.
    dirty_ = true;
}

CControl::~CControl() = default;

void CControl::bounceValue() {
    value_ = clampTo(value_, min_, max_);
}

bool CControl::isDirty() const {
    return dirty_ || value_ != oldValue_;
}

void CControl::setDirty(bool dirty) {
    dirty_ = dirty;
    if (!dirty) {
        oldValue_ = value_;
    }
}

void CControl::beginEdit() {
    if (frame_ != nullptr) {
        frame_->beginEdit(tag_);
    }
    if (listener_ != nullptr) {
        listener_->controlBeginEdit(this);
    }
}

void CControl::endEdit() {
    if (frame_ != nullptr) {
        frame_->endEdit(tag_);
    }
    if (listener_ != nullptr) {
        listener_->controlEndEdit(this);
    }
}

void CControl::doIdleStuff() {
    if (frame_ != nullptr) {
        frame_->doIdleStuff();
    }
}

void CControl::notify() {
    if (listener_ != nullptr) {
        listener_->valueChanged(nullptr, this);
    }
}

bool CControl::checkDefaultValue(CButtonState buttons) {
    if (buttons != (kLButton | kControl)) {
        return false;
    }
    beginEdit();
    const float before = value_;
    value_ = defaultValue_;
    bounceValue();
    if (value_ != before) {
        notify();
    }
    endEdit();
    return true;
}

bool CControl::stepByWheel(float distance, CButtonState buttons) {
    if (!getMouseEnabled()) {
        return false;
    }
    const float step = wheelInc_ * ((buttons & kShift) ? 1.0f / CAnimKnob::kFineFactor : 1.0f);
    const float v = clampTo(value_ + distance * step * (max_ - min_), min_, max_);
    // Each notch is a gesture of its own.
    beginEdit();
    changeValue(v);
    endEdit();
    return true;
}

void CControl::changeValue(float value) {
    if (value != value_) {
        value_ = value;
        notify();
    }
}

CMouseEventResult CControl::endDrag(bool& dragging) {
    if (!dragging) {
        return kMouseEventNotHandled;
    }
    dragging = false;
    endEdit();
    return kMouseEventHandled;
}

void CControl::drawRect(CDrawContext* context, const CRect& updateRect) {
    (void)updateRect;
    draw(context);
}

// ---------------------------------------------------------------------------

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32 tag, int32 subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset) {
    subPixmaps_ = subPixmaps;
    heightOfOneImage_ = heightOfOneImage;
}

void CAnimKnob::draw(CDrawContext* context) {
    if (background_ == nullptr) {
        return;
    }
    const int32 index = subImageIndex(normalized(value_, min_, max_), subPixmaps_, false);
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + index * heightOfOneImage_));
}

float CAnimKnob::valueFromAngle(const CPoint& where) const {
    // 0 straight up, positive clockwise; the knob turns 135 degrees either way.
    const double cx = (size_.left + size_.right) / 2.0;
    const double cy = (size_.top + size_.bottom) / 2.0;
    const double angle = std::atan2(where.x - cx, cy - where.y);
    const double sweep = 0.75 * 3.14159265358979323846;
    const double fraction = std::min(1.0, std::max(0.0, (angle + sweep) / (2.0 * sweep)));
    return min_ + static_cast<float>(fraction) * (max_ - min_);
}

CMouseEventResult CAnimKnob::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!(buttons & kLButton) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    if (checkDefaultValue(buttons)) {
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    beginEdit();
    dragging_ = true;
    anchor_ = where;
    anchorValue_ = value_;
    anchorFine_ = (buttons & kShift) != 0;
    if (AEffGUIEditor::getKnobModeSetting() != kLinearMode) {
        changeValue(valueFromAngle(where));
    }
    return kMouseEventHandled;
}

CMouseEventResult CAnimKnob::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!dragging_) {
        return kMouseEventNotHandled;
    }
    if (!(buttons & kLButton)) {
        return kMouseEventHandled;
    }
    float v = value_;
    if (AEffGUIEditor::getKnobModeSetting() == kLinearMode) {
        const bool fine = (buttons & kShift) != 0;
        if (fine != anchorFine_) {
            // Switching between coarse and fine mid-drag keeps the knob where
            // it is instead of jumping.
            anchor_ = where;
            anchorValue_ = value_;
            anchorFine_ = fine;
        }
        const float range = kLinearRange * (fine ? kFineFactor : 1.0f);
        v = anchorValue_ + static_cast<float>(anchor_.y - where.y) / range * (max_ - min_);
        v = clampTo(v, min_, max_);
    } else {
        v = valueFromAngle(where);
    }
    changeValue(v);
    return kMouseEventHandled;
}

CMouseEventResult CAnimKnob::onMouseUp(CPoint&, const CButtonState&) {
    return endDrag(dragging_);
}

bool CAnimKnob::onWheel(const CPoint&, const float& distance, const CButtonState& buttons) {
    return !dragging_ && stepByWheel(distance, buttons);
}

// ---------------------------------------------------------------------------

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, int32 tag,
                                 CCoord iMinPos, CCoord iMaxPos, CBitmap* handle,
                                 CBitmap* background, const CPoint& offset, int32 style)
    : CControl(size, listener, tag, background),
      handle_(handle),
      offset_(offset),
      style_(style),
      travel_(std::abs(iMaxPos - iMinPos)) {
    if (handle_ != nullptr) {
        handle_->remember();
    }
}

CVerticalSlider::~CVerticalSlider() {
    if (handle_ != nullptr) {
        handle_->forget();
    }
}

float CVerticalSlider::exactHandleTop() const {
    const float n = normalized(value_, min_, max_);
    const float pos = (style_ & kTop) ? n : 1.0f - n;
    return static_cast<float>(size_.top) + pos * static_cast<float>(travel_);
}

CCoord CVerticalSlider::getHandleTop() const {
    return static_cast<CCoord>(std::lround(exactHandleTop()));
}

float CVerticalSlider::valueForHandleTop(float handleTop) const {
    if (travel_ <= 0) {
        return value_;
    }
    const float pos = clampTo(
        (handleTop - static_cast<float>(size_.top)) / static_cast<float>(travel_), 0.0f, 1.0f);
    const float n = (style_ & kTop) ? pos : 1.0f - pos;
    return min_ + n * (max_ - min_);
}

void CVerticalSlider::draw(CDrawContext* context) {
    if (background_ != nullptr) {
        background_->draw(context, size_, offset_);
    }
    if (handle_ != nullptr) {
        const CCoord left = size_.left + (size_.width() - handle_->getWidth()) / 2;
        const CCoord top = getHandleTop();
        handle_->draw(context,
                      CRect(left, top, left + handle_->getWidth(), top + handle_->getHeight()));
    }
}

CMouseEventResult CVerticalSlider::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!(buttons & kLButton) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    if (checkDefaultValue(buttons)) {
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    beginEdit();
    dragging_ = true;
    const CCoord top = getHandleTop();
    const CCoord handleHeight = handle_ != nullptr ? handle_->getHeight() : 0;
    fine_ = false;
    if (where.y >= top && where.y < top + handleHeight) {
        // Taking hold of the handle does not move it.
        grab_ = static_cast<float>(where.y) - exactHandleTop();
    } else {
        grab_ = static_cast<float>(handleHeight) / 2.0f;
        onMouseMoved(where, buttons);
    }
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSlider::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!dragging_) {
        return kMouseEventNotHandled;
    }
    if (!(buttons & kLButton)) {
        return kMouseEventHandled;
    }
    const bool fine = (buttons & kShift) != 0;
    float v = value_;
    if (fine) {
        if (!fine_) {
            fineAnchor_ = where;
            fineAnchorValue_ = value_;
        }
        if (travel_ > 0) {
            const float direction = (style_ & kTop) ? -1.0f : 1.0f;
            v = fineAnchorValue_ + direction * static_cast<float>(fineAnchor_.y - where.y) /
                                       (static_cast<float>(travel_) * CAnimKnob::kFineFactor) *
                                       (max_ - min_);
        }
        v = clampTo(v, min_, max_);
    } else {
        if (fine_) {
            // Back from fine steps: take hold of the handle where it is now.
            grab_ = static_cast<float>(where.y) - exactHandleTop();
        }
        v = valueForHandleTop(static_cast<float>(where.y) - grab_);
    }
    fine_ = fine;
    changeValue(v);
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSlider::onMouseUp(CPoint&, const CButtonState&) {
    return endDrag(dragging_);
}

bool CVerticalSlider::onWheel(const CPoint&, const float& distance, const CButtonState& buttons) {
    return !dragging_ && stepByWheel(distance, buttons);
}

// ---------------------------------------------------------------------------

CVerticalSwitch::CVerticalSwitch(const CRect& size, CControlListener* listener, int32 tag,
                                 int32 subPixmaps, CCoord heightOfOneImage, int32 iMaxPositions,
                                 CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset), maxPositions_(iMaxPositions) {
    subPixmaps_ = subPixmaps;
    heightOfOneImage_ = heightOfOneImage;
}

void CVerticalSwitch::draw(CDrawContext* context) {
    if (background_ == nullptr || maxPositions_ <= 0) {
        return;
    }
    int32 index = subImageIndex(normalized(value_, min_, max_), maxPositions_, true);
    index = std::min(index, std::max<int32>(0, subPixmaps_ - 1));
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + index * heightOfOneImage_));
}

CMouseEventResult CVerticalSwitch::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!(buttons & kLButton) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    beginEdit();
    if (checkDefaultValue(buttons)) {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return onMouseMoved(where, buttons);
}

CMouseEventResult CVerticalSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!(buttons & kLButton)) {
        return kMouseEventHandled;
    }
    if (maxPositions_ <= 0 || heightOfOneImage_ <= 0) {
        return kMouseEventHandled;
    }
    const double bandHeight = static_cast<double>(heightOfOneImage_) / maxPositions_;
    const double bands = static_cast<double>(where.y - size_.top) / bandHeight;
    // Truncation toward zero, kept within the int range before the cast.
    const double band = std::trunc(std::min(1e6, std::max(-1e6, bands)));
    float v = maxPositions_ > 1 ? static_cast<float>(band / (maxPositions_ - 1)) : 0.0f;
    v = clampTo(v, 0.0f, 1.0f);
    value_ = min_ + v * (max_ - min_);
    if (isDirty() && listener_ != nullptr) {
        notify();
    }
    if (isDirty()) {
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CVerticalSwitch::onMouseUp(CPoint&, const CButtonState&) {
    endEdit();
    return kMouseEventHandled;
}

// ---------------------------------------------------------------------------

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32 tag,
                         CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset) {
    heightOfOneImage_ = heightOfOneImage;
    subPixmaps_ = 2;
}

void CKickButton::draw(CDrawContext* context) {
    if (background_ == nullptr) {
        return;
    }
    const CCoord y = value_ != 0.0f ? heightOfOneImage_ : 0;
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + y));
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (!(buttons & kLButton) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    entryState_ = value_;
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if (!(buttons & kLButton)) {
        return kMouseEventHandled;
    }
    // Edges count as inside.
    const bool inside = where.x >= size_.left && where.x <= size_.right && where.y >= size_.top &&
                        where.y <= size_.bottom;
    if (inside) {
        value_ = entryState_ == 0.0f ? 1.0f : 0.0f;
    } else {
        value_ = entryState_;
    }
    if (isDirty()) {
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&) {
    if (value_ != entryState_) {
        value_ = 1.0f;
        notify();
    }
    value_ = 0.0f;
    if (isDirty()) {
        invalid();
    }
    endEdit();
    return kMouseEventHandled;
}

// ---------------------------------------------------------------------------

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32 tag,
                           CBitmap* background, int32 style)
    : CControl(size, listener, tag, background), style_(style) {}

void COnOffButton::draw(CDrawContext* context) {
    if (background_ == nullptr) {
        return;
    }
    const CCoord y = value_ != 0.0f ? background_->getHeight() / 2 : 0;
    background_->draw(context, size_, CPoint(0, y));
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& buttons) {
    if (!(buttons & kLButton) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    // Integer part 0 (0 up to but not including 1) turns on; anything else off.
    value_ = std::trunc(value_) == 0.0f ? 1.0f : 0.0f;
    invalid();
    // Lets the new state show before the listener hears of it.
    doIdleStuff();
    beginEdit();
    notify();
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---------------------------------------------------------------------------

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, int32 tag,
                           int32 subPixmaps, CCoord heightOfOneImage, CBitmap* background,
                           const CPoint& offset)
    : CControl(size, listener, tag, background), offset_(offset) {
    subPixmaps_ = subPixmaps;
    heightOfOneImage_ = heightOfOneImage;
}

void CMovieBitmap::draw(CDrawContext* context) {
    if (background_ == nullptr) {
        return;
    }
    const int32 index = subImageIndex(normalized(value_, min_, max_), subPixmaps_, true);
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + index * heightOfOneImage_));
}

// ---------------------------------------------------------------------------

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32 style)
    : CControl(size, nullptr, 0, background), style_(style) {}

void CParamDisplay::setFont(CFont font) {
    font_ = font;
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& color) {
    fontColor_ = color;
    setDirty(true);
}

void CParamDisplay::setBackColor(const CColor& color) {
    backColor_ = color;
    setDirty(true);
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align) {
    horiAlign_ = align;
    setDirty(true);
}

void CParamDisplay::setTransparency(bool transparent) {
    CControl::setTransparency(transparent);
    setDirty(true);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text) {
    if (background_ != nullptr) {
        background_->draw(context, size_);
    } else if (!transparent_) {
        context->setFillColor(backColor_);
        context->fillRect(size_);
    }
    context->setFont(font_);
    context->setFontColor(fontColor_);
    context->drawString(text, size_, horiAlign_);
}

void CParamDisplay::draw(CDrawContext* context) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value_));
    drawText(context, text);
}

CTextLabel::CTextLabel(const CRect& size, const char* text, CBitmap* background, int32 style)
    : CParamDisplay(size, background, style) {
    setText(text);
}

void CTextLabel::setText(const char* text) {
    const char* t = text != nullptr ? text : "";
    if (text_ != t) {
        text_ = t;
        setDirty(true);
    }
}

void CTextLabel::draw(CDrawContext* context) {
    drawText(context, text_.c_str());
}

}  // namespace VSTGUI

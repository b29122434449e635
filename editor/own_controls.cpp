#include "editor/own_controls.h"

#include <algorithm>
#include <cmath>

namespace flm {

using VSTGUI::CBitmap;
using VSTGUI::CButtonState;
using VSTGUI::CControl;
using VSTGUI::CControlListener;
using VSTGUI::CCoord;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::int32;

bool filterMouseDown(CControl* control, CButtonState buttons) {
    if (!control->getMouseEnabled()) {
        return true;
    }
    if ((buttons & VSTGUI::kLButton) == 0) {
        return true;
    }
    CControlListener* listener = control->getListener();
    if (listener != nullptr && (buttons & VSTGUI::kModifierMask) != 0 &&
        listener->controlModifierClicked(control, buttons) != 0) {
        return true;
    }
    return false;
}

CMyVerticalSwitch::CMyVerticalSwitch(const CRect& size, CControlListener* listener, int32 tag,
                                     int32 subPixmaps, CCoord heightOfOneImage, int32 iMaxPositions,
                                     CBitmap* background, const CPoint& offset)
    : CVerticalSwitch(size, listener, tag, subPixmaps, heightOfOneImage, iMaxPositions, background,
                      offset) {}

CMouseEventResult CMyVerticalSwitch::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (filterMouseDown(this, buttons)) {
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return CVerticalSwitch::onMouseDown(where, buttons);
}

CMouseEventResult CMyVerticalSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    if ((buttons & VSTGUI::kLButton) == 0) {
        return VSTGUI::kMouseEventHandled;
    }
    if (maxPositions_ <= 1 || heightOfOneImage_ <= 0) {
        return VSTGUI::kMouseEventHandled;
    }
    const double bandHeight =
        static_cast<double>(heightOfOneImage_) / static_cast<double>(maxPositions_);
    // Truncation toward zero puts the first band-height above the top edge
    // into the top band; the clamp below takes care of anything further out.
    const double bands = static_cast<double>(where.y - size_.top) / bandHeight;
    const double band = std::trunc(std::min(1e6, std::max(-1e6, bands)));
    float v = static_cast<float>(band / static_cast<double>(maxPositions_ - 1));
    if (v > 1.0f) {
        v = 1.0f;
    } else if (v < 0.0f) {
        v = 0.0f;
    }
    value_ = 1.0f - v;
    if (isDirty() && listener_ != nullptr) {
        listener_->valueChanged(nullptr, this);
    }
    if (isDirty()) {
        invalid();
    }
    return VSTGUI::kMouseEventHandled;
}

CMyKickButton::CMyKickButton(const CRect& size, CControlListener* listener, int32 tag,
                             CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, heightOfOneImage, background, offset) {}

CMouseEventResult CMyKickButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (filterMouseDown(this, buttons)) {
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return CKickButton::onMouseDown(where, buttons);
}

CMouseEventResult CMyKickButton::onMouseUp(CPoint&, const CButtonState&) {
    value_ = 0.0f;
    if (listener_ != nullptr) {
        listener_->valueChanged(nullptr, this);
    }
    endEdit();
    return VSTGUI::kMouseEventHandled;
}

CMyOnOffButton::CMyOnOffButton(const CRect& size, CControlListener* listener, int32 tag,
                               CBitmap* background, int32 style)
    : COnOffButton(size, listener, tag, background, style) {}

CMouseEventResult CMyOnOffButton::onMouseDown(CPoint& where, const CButtonState& buttons) {
    if (filterMouseDown(this, buttons)) {
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return COnOffButton::onMouseDown(where, buttons);
}

}  // namespace flm

// The window's own controls: toolkit controls that change only how they take
// the mouse. Each takes left-button presses only and offers modifier presses
// to its listener first.
#pragma once

#include "platform/gui/vstgui.h"

namespace flm {

// True when the press must go no further: mouse input off, no left button,
// or a modifier press that the listener took.
bool filterMouseDown(VSTGUI::CControl* control, VSTGUI::CButtonState buttons);

// A switch cut into equal horizontal bands, one per position; the band under
// the pointer sets the value, the top band meaning 1.
class CMyVerticalSwitch : public VSTGUI::CVerticalSwitch {
  public:
    CMyVerticalSwitch(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener,
                      VSTGUI::int32 tag, VSTGUI::int32 subPixmaps, VSTGUI::CCoord heightOfOneImage,
                      VSTGUI::int32 iMaxPositions, VSTGUI::CBitmap* background,
                      const VSTGUI::CPoint& offset);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where,
                                           const VSTGUI::CButtonState& buttons) override;
};

// A momentary button that tells its listener exactly once per click, at the
// release, wherever the pointer is then.
class CMyKickButton : public VSTGUI::CKickButton {
  public:
    CMyKickButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, VSTGUI::int32 tag,
                  VSTGUI::CCoord heightOfOneImage, VSTGUI::CBitmap* background,
                  const VSTGUI::CPoint& offset);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override;
};

// An on/off lamp that reacts to the left button only.
class CMyOnOffButton : public VSTGUI::COnOffButton {
  public:
    CMyOnOffButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, VSTGUI::int32 tag,
                   VSTGUI::CBitmap* background, VSTGUI::int32 style);

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;
};

}  // namespace flm

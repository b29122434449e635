// Controls: views with a value between 0 and 1 that tell a listener when the
// user changes it, and the stock controls built on them.
#pragma once

#include <atomic>
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/view.h"

namespace VSTGUI {

class CControl;

// Told of every change the user makes to a control's value.
class CControlListener {
  public:
    virtual ~CControlListener() = default;
    // Sent while the control's gesture is open (between beginEdit and
    // endEdit). context is null: drawing happens in the frame's idle.
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // Offered a left click with modifier keys before an own control handles
    // it; a nonzero answer takes the click over.
    virtual int32 controlModifierClicked(CControl* control, CButtonState buttons) {
        (void)control;
        (void)buttons;
        return 0;
    }
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

// A control is dirty when its value differs from the value it last drew, or
// when it is marked for redrawing.
class CControl : public CView {
  public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32 tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    // Stores the value only; the redraw comes from the frame's idle.
    virtual void setValue(float value) { value_ = value; }
    virtual float getValue() const { return value_; }
    virtual void setMin(float value) { min_ = value; }
    virtual float getMin() const { return min_; }
    virtual void setMax(float value) { max_ = value; }
    virtual float getMax() const { return max_; }
    virtual void setOldValue(float value) { oldValue_ = value; }
    virtual float getOldValue() const { return oldValue_; }
    virtual void setDefaultValue(float value) { defaultValue_ = value; }
    virtual float getDefaultValue() const { return defaultValue_; }
    // Keeps the value within min and max.
    virtual void bounceValue();

    virtual void setTag(int32 tag) { tag_ = tag; }
    virtual int32 getTag() const { return tag_; }
    virtual void setListener(CControlListener* listener) { listener_ = listener; }
    virtual CControlListener* getListener() const { return listener_; }

    // Step of one wheel notch.
    virtual void setWheelInc(float inc) { wheelInc_ = inc; }
    virtual float getWheelInc() const { return wheelInc_; }

    bool isDirty() const override;
    // true marks for redrawing; false takes the current value as drawn.
    void setDirty(bool dirty = true) override;

    // Gesture begin and end: reach the frame (and the effect) with the tag,
    // then the listener.
    virtual void beginEdit();
    virtual void endEdit();
    // Lets the editor run the toolkit's idle step once.
    void doIdleStuff();

    // A left click with Control alone (exactly 34) sets the default value and
    // notifies when that changes it, inside a gesture of its own. True when
    // the click was such a click.
    virtual bool checkDefaultValue(CButtonState buttons);

    void drawRect(CDrawContext* context, const CRect& updateRect) override;

  protected:
    // Tells the listener, if any.
    void notify();
    // Sets the value and tells the listener, when it differs.
    void changeValue(float value);
    // Ends a drag begun by a press: clears the flag and the gesture.
    CMouseEventResult endDrag(bool& dragging);
    // One wheel turn: wheelInc per notch (a tenth with Shift), as a gesture
    // of its own; false when the mouse is disabled.
    bool stepByWheel(float distance, CButtonState buttons);

    CControlListener* listener_;
    int32 tag_;
    // Stored by the parameter hook on whatever thread delivers a change and
    // read by the window's thread when it draws.
    std::atomic<float> value_{0.0f};
    float oldValue_ = 1.0f;
    float defaultValue_ = 0.5f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    float wheelInc_ = 0.1f;
};

// Controls that show one sub-image of a vertical strip.
class IMultiBitmapControl {
  public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage_ = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage_; }
    virtual void setNumSubPixmaps(int32 count) { subPixmaps_ = count; }
    virtual int32 getNumSubPixmaps() const { return subPixmaps_; }

  protected:
    CCoord heightOfOneImage_ = 0;
    int32 subPixmaps_ = 0;
};

// A knob drawn from a film strip: shows the sub-image at or below value x
// (count - 1). Dragged as the toolkit's knob mode says; in linear mode a
// vertical drag of 200 pixels sweeps the range, 2000 with Shift held.
class CAnimKnob : public CControl, public IMultiBitmapControl {
  public:
    CAnimKnob(const CRect& size, CControlListener* listener, int32 tag, int32 subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;

    // Pixels of vertical drag for the whole range, coarse and with Shift.
    static constexpr float kLinearRange = 200.0f;
    static constexpr float kFineFactor = 10.0f;

  protected:
    float valueFromAngle(const CPoint& where) const;

    CPoint offset_;
    bool dragging_ = false;
    CPoint anchor_;
    float anchorValue_ = 0.0f;
    bool anchorFine_ = false;
};

// Slider handle placement: value 0 at the bottom (kBottom) or at the top.
enum : int32 {
    kBottom = 1 << 0,
    kTop = 1 << 1,
};

// A vertical slider: the handle picture travels over iMaxPos - iMinPos pixels
// down from the top of the rectangle; with kBottom, value 1 puts the handle's
// top edge at the rectangle's top and value 0 at the far end of the travel.
// A press on the handle drags it from where it was grabbed; a press beside it
// brings the handle's centre to the pointer; either way the handle follows the
// mouse (ten times slower with Shift).
class CVerticalSlider : public CControl {
  public:
    CVerticalSlider(const CRect& size, CControlListener* listener, int32 tag, CCoord iMinPos,
                    CCoord iMaxPos, CBitmap* handle, CBitmap* background,
                    const CPoint& offset = CPoint(0, 0), int32 style = kBottom);
    ~CVerticalSlider() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;

    CBitmap* getHandle() const { return handle_; }
    // Pixels the handle travels over.
    CCoord getTravel() const { return travel_; }
    // The handle's top edge (container coordinates) for the current value.
    CCoord getHandleTop() const;

  protected:
    float exactHandleTop() const;
    float valueForHandleTop(float handleTop) const;

    CBitmap* handle_;
    CPoint offset_;
    int32 style_;
    CCoord travel_;
    bool dragging_ = false;
    float grab_ = 0.0f;  // pointer y minus the handle's top at the press
    bool fine_ = false;
    CPoint fineAnchor_;
    float fineAnchorValue_ = 0.0f;
};

// A switch of several positions cut into equal horizontal bands; the band
// under the pointer sets the value, the top band meaning 0. Shows sub-image
// (positions - 1) x value + 0.5, truncated.
class CVerticalSwitch : public CControl, public IMultiBitmapControl {
  public:
    CVerticalSwitch(const CRect& size, CControlListener* listener, int32 tag, int32 subPixmaps,
                    CCoord heightOfOneImage, int32 iMaxPositions, CBitmap* background,
                    const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    // Left button only: begins the gesture; a Control-click sets the default;
    // otherwise the switch follows the pointer (onMouseMoved) until release.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    int32 getNumPositions() const { return maxPositions_; }

  protected:
    CPoint offset_;
    int32 maxPositions_;
};

// A momentary button: value 1 while pressed with the pointer over it (0 when
// it entered at 1); on release over it the listener hears value 1, then the
// value returns to 0. Shows the upper sub-image at 0, the lower otherwise.
class CKickButton : public CControl, public IMultiBitmapControl {
  public:
    CKickButton(const CRect& size, CControlListener* listener, int32 tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

  protected:
    CPoint offset_;
    float entryState_ = 0.0f;
};

// An on/off button: a press with the left button sets 1 when the value's
// integer part is 0, else 0, and notifies. Shows the lower half of its picture
// for any nonzero value, the upper half for 0.
class COnOffButton : public CControl {
  public:
    COnOffButton(const CRect& size, CControlListener* listener, int32 tag, CBitmap* background,
                 int32 style = 0);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    int32 getStyle() const { return style_; }

  protected:
    int32 style_;
};

// Shows the sub-image nearest to value x (count - 1); takes no input.
class CMovieBitmap : public CControl, public IMultiBitmapControl {
  public:
    CMovieBitmap(const CRect& size, CControlListener* listener, int32 tag, int32 subPixmaps,
                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;

  protected:
    CPoint offset_;
};

// Shows text: font, colours and alignment.
class CParamDisplay : public CControl {
  public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32 style = 0);

    virtual void setFont(CFont font);
    CFont getFont() const { return font_; }
    virtual void setFontColor(const CColor& color);
    const CColor& getFontColor() const { return fontColor_; }
    virtual void setBackColor(const CColor& color);
    const CColor& getBackColor() const { return backColor_; }
    virtual void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiAlign_; }
    int32 getStyle() const { return style_; }
    void setTransparency(bool transparent) override;

    void draw(CDrawContext* context) override;

  protected:
    // Background (picture, else the back colour unless transparent), then text.
    void drawText(CDrawContext* context, const char* text);

    CFont font_ = kNormalFont;
    CColor fontColor_ = kWhiteCColor;
    CColor backColor_ = kBlackCColor;
    CHoriTxtAlign horiAlign_ = kCenterText;
    int32 style_;
};

// A text label: "Arial" 12 by default, centred; the text is copied.
class CTextLabel : public CParamDisplay {
  public:
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr,
               int32 style = 0);

    // Copies the text (null: empty); marks the label dirty when it changes.
    virtual void setText(const char* text);
    const char* getText() const { return text_.c_str(); }

    void draw(CDrawContext* context) override;

  protected:
    std::string text_;
};

}  // namespace VSTGUI

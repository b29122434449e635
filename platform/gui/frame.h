// The frame: the top view of a window, owner of its frame buffer and of the
// platform window that shows it.
#pragma once

#include <memory>
#include <vector>

#include "platform/gui/pixel_buffer.h"
#include "platform/gui/platform_window.h"
#include "platform/gui/view.h"

namespace VSTGUI {

class CFrame;

// What the toolkit asks of the editor that owns a frame.
class VSTGUIEditorInterface {
  public:
    virtual ~VSTGUIEditorInterface() = default;
    // The toolkit's own idle step during mouse handling (an on/off button
    // runs it before it notifies).
    virtual void doIdleStuff() {}
    // Gesture begin and end of the control with that tag.
    virtual void beginEdit(int32 index) { (void)index; }
    virtual void endEdit(int32 index) { (void)index; }
    virtual int32 getKnobMode() const { return kCircularMode; }
    virtual CFrame* getFrame() const { return nullptr; }
};

// Made by the editor's open with the window's rectangle, the host's parent
// window (an X11 Window id as void*; null: offscreen) and the editor. Its
// frame buffer is the size of the rectangle; children are placed in its
// coordinates (the frame's own top-left corner is (0, 0)).
class CFrame : public CViewContainer {
  public:
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    // Releases the views still held and closes the platform window. A frame
    // may be deleted directly or released with forget.
    ~CFrame() override;

    // Handles the window's events, then redraws what is dirty or invalidated
    // and shows it. Called from the editor's idle.
    virtual void idle();
    // Redraws only the areas already asked for with invalidate (the pending
    // repaint), not views that are merely dirty.
    void updatePending();
    // Asks for a redraw of an area (frame coordinates) at the next idle.
    void invalidate(const CRect& rect);
    // Redraws the whole window at once.
    void redrawAll();

    VSTGUIEditorInterface* getEditor() const { return editor_; }
    void* getSystemWindow() const { return systemWindow_; }
    PlatformWindow* getPlatformWindow() const { return window_.get(); }
    const PixelBuffer& getBuffer() const { return buffer_; }
    bool writePng(const char* path) const { return buffer_.writePng(path); }

    // Reach the editor (and through it the effect) with the control's tag.
    void beginEdit(int32 index);
    void endEdit(int32 index);
    // The editor's idle step; nothing without an editor.
    void doIdleStuff();

    // Frame-level mouse entry points (frame coordinates): the view that takes
    // a press gets the moves and the release that follow.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    // Number of redraw passes that drew something; lets tests see that a
    // clean frame draws nothing.
    int32 getRedrawCount() const { return redrawCount_; }

  private:
    // Draws the tree clipped to each rectangle and shows the union.
    void redraw(std::vector<CRect>& rects);

    void* systemWindow_;
    VSTGUIEditorInterface* editor_;
    PixelBuffer buffer_;
    std::unique_ptr<PlatformWindow> window_;
    std::vector<CRect> pending_;
    int32 redrawCount_ = 0;
};

}  // namespace VSTGUI

// Views and view containers: the tree the window is drawn from and the mouse
// is dispatched through.
#pragma once

#include <vector>

#include "platform/gui/draw_context.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/reference_counter.h"

namespace VSTGUI {

class CBitmap;
class CFrame;
class CViewContainer;

// A rectangle of the window that draws itself and may take the mouse. Its
// rectangle is in its container's coordinates, and so are the points of the
// mouse events it receives.
class CView : public CReferenceCounter {
  public:
    explicit CView(const CRect& size);
    // Releases the view's own reference to its picture.
    ~CView() override;

    // Draws the whole view; the context's clip limits what reaches the buffer.
    virtual void draw(CDrawContext* context);
    // Draws the part of the view within updateRect (view coordinates).
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    // distance: wheel notches, positive away from the user. True when taken.
    virtual bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons);

    // Dirty views are redrawn at the frame's next idle.
    virtual bool isDirty() const { return dirty_; }
    virtual void setDirty(bool dirty = true) { dirty_ = dirty; }
    // Asks for a redraw of the view's area at the next idle and takes the view
    // as drawn now (clears the dirty state).
    virtual void invalid();

    virtual void setMouseEnabled(bool enabled = true) { mouseEnabled_ = enabled; }
    virtual bool getMouseEnabled() const { return mouseEnabled_; }
    // A transparent view fills no background of its own.
    virtual void setTransparency(bool transparent) { transparent_ = transparent; }
    virtual bool getTransparency() const { return transparent_; }

    // The view holds its own reference to the picture.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background_; }

    const CRect& getViewSize() const { return size_; }
    void getViewSize(CRect& rect) const { rect = size_; }
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    CCoord getWidth() const { return size_.width(); }
    CCoord getHeight() const { return size_.height(); }

    // The frame of the window the view belongs to, and its direct container;
    // set when the view is added.
    CFrame* getFrame() const { return frame_; }
    CViewContainer* getParentView() const { return parent_; }
    // The view's rectangle in frame (window) coordinates; valid when the view
    // hangs in the frame's tree.
    CRect getFrameRect() const;
    // True when the chain of containers reaches the frame, so that the view is
    // shown.
    bool isAttached() const;

    virtual bool isContainer() const { return false; }

  protected:
    friend class CViewContainer;
    virtual void setFrame(CFrame* frame) { frame_ = frame; }

    CRect size_;
    CFrame* frame_ = nullptr;
    CViewContainer* parent_ = nullptr;
    CBitmap* background_ = nullptr;
    bool dirty_ = false;
    bool mouseEnabled_ = true;
    bool transparent_ = false;
};

// A view holding child views. Draws its background picture (or colour), then
// its children in the order they were added; of overlapping children the one
// added last gets the mouse, and the spot it covers is closed to those below.
class CViewContainer : public CView {
  public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    // Releases every child still held.
    ~CViewContainer() override;

    // Takes over the caller's reference to the view.
    virtual void addView(CView* view);
    // Takes the view out; withForget drops the container's reference.
    virtual void removeView(CView* view, bool withForget = true);
    virtual void removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32 getNbViews() const { return static_cast<int32>(children_.size()); }
    CView* getView(int32 index) const;

    void setBackgroundColor(const CColor& color) { backgroundColor_ = color; }
    const CColor& getBackgroundColor() const { return backgroundColor_; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;

    // Dirty when marked itself (then redrawn whole) or when a child is dirty.
    bool isDirty() const override;
    bool isContainer() const override { return true; }

    // The child under a point of this container's own coordinates that would
    // get the mouse there; null when none.
    CView* getViewAt(const CPoint& where) const;

    // Adds the frame rectangles of what needs redrawing (origin: this
    // container's top-left corner in frame coordinates); the frame's idle.
    void collectDirtyRects(std::vector<CRect>& rects, const CPoint& origin);
    // Clears every dirty mark in the tree below, after a redraw.
    void clearDirtyTree();

  protected:
    void setFrame(CFrame* frame) override;
    void drawBackground(CDrawContext* context, const CRect& updateRect);

    std::vector<CView*> children_;
    CView* mouseDownView_ = nullptr;
    CColor backgroundColor_ = kBlackCColor;
};

}  // namespace VSTGUI

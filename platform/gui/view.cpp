#include "platform/gui/view.h"

#include <algorithm>

#include "platform/gui/bitmap.h"
#include "platform/gui/frame.h"

namespace VSTGUI {

CView::CView(const CRect& size) : size_(size) {}

CView::~CView() {
    if (background_ != nullptr) {
        background_->forget();
    }
}

void CView::draw(CDrawContext* context) {
    if (background_ != nullptr) {
        background_->draw(context, size_);
    }
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect) {
    (void)updateRect;
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) {
    return kMouseEventNotHandled;
}

CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) {
    return kMouseEventNotHandled;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) {
    return kMouseEventNotHandled;
}

bool CView::onWheel(const CPoint&, const float&, const CButtonState&) {
    return false;
}

void CView::invalid() {
    setDirty(false);
    if (frame_ != nullptr && isAttached()) {
        frame_->invalidate(getFrameRect());
    }
}

void CView::setBackground(CBitmap* background) {
    if (background == background_) {
        return;
    }
    if (background != nullptr) {
        background->remember();
    }
    if (background_ != nullptr) {
        background_->forget();
    }
    background_ = background;
    setDirty(true);
}

void CView::setViewSize(const CRect& rect, bool invalidate) {
    if (invalidate && frame_ != nullptr && isAttached()) {
        frame_->invalidate(getFrameRect());
    }
    size_ = rect;
    if (invalidate) {
        setDirty(true);
    }
}

CRect CView::getFrameRect() const {
    CRect r = size_;
    for (const CViewContainer* p = parent_; p != nullptr; p = p->getParentView()) {
        r.offset(p->getViewSize().left, p->getViewSize().top);
    }
    return r;
}

bool CView::isAttached() const {
    const CView* v = this;
    while (v->parent_ != nullptr) {
        v = v->parent_;
    }
    return frame_ != nullptr && v == frame_;
}

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background)
    : CView(size) {
    frame_ = frame;
    setBackground(background);
}

CViewContainer::~CViewContainer() {
    removeAll(true);
}

void CViewContainer::addView(CView* view) {
    if (view == nullptr || view == this || isChild(view)) {
        return;
    }
    // A view lives in one container at a time.
    if (view->parent_ != nullptr) {
        view->remember();
        view->parent_->removeView(view, true);
    }
    children_.push_back(view);
    view->parent_ = this;
    view->setFrame(frame_);
    view->setDirty(true);
}

void CViewContainer::removeView(CView* view, bool withForget) {
    auto found = std::find(children_.begin(), children_.end(), view);
    if (found == children_.end()) {
        return;
    }
    children_.erase(found);
    if (mouseDownView_ == view) {
        mouseDownView_ = nullptr;
    }
    if (frame_ != nullptr && isAttached()) {
        frame_->invalidate(view->getFrameRect());
    }
    view->parent_ = nullptr;
    if (withForget) {
        view->forget();
    }
}

void CViewContainer::removeAll(bool withForget) {
    mouseDownView_ = nullptr;
    if (!children_.empty() && frame_ != nullptr && isAttached()) {
        frame_->invalidate(getFrameRect());
    }
    std::vector<CView*> children;
    children.swap(children_);
    for (CView* view : children) {
        view->parent_ = nullptr;
        if (withForget) {
            view->forget();
        }
    }
}

bool CViewContainer::isChild(const CView* view) const {
    return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(int32 index) const {
    if (index < 0 || index >= getNbViews()) {
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

void CViewContainer::setFrame(CFrame* frame) {
    frame_ = frame;
    for (CView* view : children_) {
        view->setFrame(frame);
    }
}

void CViewContainer::drawBackground(CDrawContext* context, const CRect& updateRect) {
    if (background_ != nullptr) {
        background_->draw(context, size_);
    } else if (!transparent_) {
        const CColor saved = context->getFillColor();
        context->setFillColor(backgroundColor_);
        context->fillRect(updateRect);
        context->setFillColor(saved);
    }
}

void CViewContainer::draw(CDrawContext* context) {
    drawRect(context, size_);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect) {
    CRect area = updateRect;
    area.bound(size_);
    if (area.isEmpty()) {
        return;
    }
    const CRect savedClip = context->getClipRect();
    const CPoint savedOffset = context->getOffset();
    CRect clip = area;
    clip.offset(savedOffset.x, savedOffset.y);
    context->setClipRect(clip);
    drawBackground(context, area);
    // Children are placed relative to this container's top-left corner.
    context->setOffset(CPoint(savedOffset.x + size_.left, savedOffset.y + size_.top));
    CRect local = area;
    local.offset(-size_.left, -size_.top);
    for (CView* view : children_) {
        CRect part = view->getViewSize();
        part.bound(local);
        if (part.isEmpty()) {
            continue;
        }
        CRect childClip = part;
        childClip.offset(savedOffset.x + size_.left, savedOffset.y + size_.top);
        context->setClipRect(childClip);
        view->drawRect(context, part);
    }
    context->setOffset(savedOffset);
    context->setClipRect(savedClip);
}

CView* CViewContainer::getViewAt(const CPoint& where) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if ((*it)->getViewSize().pointInside(where)) {
            return *it;
        }
    }
    return nullptr;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons) {
    CPoint local(where.x - size_.left, where.y - size_.top);
    CView* view = getViewAt(local);
    if (view == nullptr) {
        return kMouseEventNotHandled;
    }
    // The topmost view under the pointer has the last word: what it does not
    // take goes no further.
    view->remember();
    const CMouseEventResult result = view->onMouseDown(local, buttons);
    if (result == kMouseEventHandled && isChild(view)) {
        mouseDownView_ = view;
    }
    view->forget();
    return result;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons) {
    CView* view = mouseDownView_;
    if (view == nullptr) {
        return kMouseEventNotHandled;
    }
    mouseDownView_ = nullptr;
    CPoint local(where.x - size_.left, where.y - size_.top);
    view->remember();
    const CMouseEventResult result = view->onMouseUp(local, buttons);
    view->forget();
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    CView* view = mouseDownView_;
    if (view == nullptr) {
        return kMouseEventNotHandled;
    }
    CPoint local(where.x - size_.left, where.y - size_.top);
    view->remember();
    // The view keeps the mouse until the release, whatever it answers, so
    // that its gesture always ends.
    const CMouseEventResult result = view->onMouseMoved(local, buttons);
    view->forget();
    return result;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance,
                             const CButtonState& buttons) {
    CPoint local(where.x - size_.left, where.y - size_.top);
    CView* view = getViewAt(local);
    if (view == nullptr) {
        return false;
    }
    view->remember();
    const bool taken = view->onWheel(local, distance, buttons);
    view->forget();
    return taken;
}

bool CViewContainer::isDirty() const {
    if (dirty_) {
        return true;
    }
    for (const CView* view : children_) {
        if (view->isDirty()) {
            return true;
        }
    }
    return false;
}

void CViewContainer::collectDirtyRects(std::vector<CRect>& rects, const CPoint& origin) {
    if (dirty_) {
        CRect r = size_;
        r.offset(origin.x, origin.y);
        rects.push_back(r);
        return;
    }
    const CPoint inner(origin.x + size_.left, origin.y + size_.top);
    for (CView* view : children_) {
        if (view->isContainer()) {
            static_cast<CViewContainer*>(view)->collectDirtyRects(rects, inner);
        } else if (view->isDirty()) {
            CRect r = view->getViewSize();
            r.offset(inner.x, inner.y);
            rects.push_back(r);
        }
    }
}

void CViewContainer::clearDirtyTree() {
    dirty_ = false;
    for (CView* view : children_) {
        if (view->isContainer()) {
            static_cast<CViewContainer*>(view)->clearDirtyTree();
        } else {
            view->setDirty(false);
        }
    }
}

}  // namespace VSTGUI

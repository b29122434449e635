#include "platform/gui/frame.h"

#include <cstdint>

#include "platform/gui/file_selector.h"

namespace VSTGUI {

namespace {

// Beyond this many separate areas one covering rectangle is cheaper.
constexpr std::size_t kMaxAreas = 16;

// Merges overlapping rectangles, clipped to bounds, dropping empty ones.
void simplify(std::vector<CRect>& rects, const CRect& bounds) {
    std::vector<CRect> out;
    for (CRect r : rects) {
        r.bound(bounds);
        if (r.isEmpty()) {
            continue;
        }
        bool merged = true;
        while (merged) {
            merged = false;
            for (auto it = out.begin(); it != out.end(); ++it) {
                if (it->rectOverlap(r)) {
                    r.unite(*it);
                    out.erase(it);
                    merged = true;
                    break;
                }
            }
        }
        out.push_back(r);
    }
    if (out.size() > kMaxAreas) {
        CRect all;
        for (const CRect& r : out) {
            all.unite(r);
        }
        out.assign(1, all);
    }
    rects.swap(out);
}

}  // namespace

CFrame::CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0, 0, size.width(), size.height()), nullptr),
      systemWindow_(systemWindow),
      editor_(editor),
      buffer_(size.width(), size.height()) {
    frame_ = this;
    if (systemWindow_ != nullptr) {
        window_ = createX11Window(systemWindow_, size_);
    }
    if (!window_) {
        window_ = createOffscreenWindow();
    }
    if (window_->isOnScreen()) {
        // File dialogs stay in front of the host's window.
        CFileSelector::setParentWindow(
            static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(systemWindow_)));
    }
    setDirty(true);
}

CFrame::~CFrame() {
    removeAll(true);
    if (window_ && window_->isOnScreen()) {
        CFileSelector::setParentWindow(0);
    }
    window_.reset();
}

void CFrame::invalidate(const CRect& rect) {
    CRect r = rect;
    r.bound(size_);
    if (!r.isEmpty()) {
        pending_.push_back(r);
    }
}

void CFrame::idle() {
    if (window_) {
        window_->processEvents(*this);
    }
    std::vector<CRect> rects;
    rects.swap(pending_);
    collectDirtyRects(rects, CPoint(0, 0));
    redraw(rects);
}

void CFrame::updatePending() {
    std::vector<CRect> rects;
    rects.swap(pending_);
    redraw(rects);
}

void CFrame::redrawAll() {
    pending_.clear();
    std::vector<CRect> rects(1, size_);
    redraw(rects);
}

void CFrame::redraw(std::vector<CRect>& rects) {
    simplify(rects, size_);
    if (rects.empty()) {
        return;
    }
    CDrawContext context(&buffer_);
    for (const CRect& r : rects) {
        context.setClipRect(r);
        drawRect(&context, r);
    }
    // Everything that was dirty lay inside the areas just drawn.
    clearDirtyTree();
    ++redrawCount_;
    if (window_) {
        for (const CRect& r : rects) {
            window_->present(buffer_, r);
        }
    }
}

void CFrame::beginEdit(int32 index) {
    if (editor_ != nullptr) {
        editor_->beginEdit(index);
    }
}

void CFrame::endEdit(int32 index) {
    if (editor_ != nullptr) {
        editor_->endEdit(index);
    }
}

void CFrame::doIdleStuff() {
    if (editor_ != nullptr) {
        editor_->doIdleStuff();
    }
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons) {
    // A press while another is still held (its release never came) first
    // ends the held one, so that every gesture that began also ends.
    if (mouseDownView_ != nullptr) {
        CPoint at = where;
        CViewContainer::onMouseUp(at, buttons);
    }
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons) {
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons) {
    return CViewContainer::onMouseMoved(where, buttons);
}

}  // namespace VSTGUI

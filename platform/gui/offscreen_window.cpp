#include "platform/gui/platform_window.h"

namespace VSTGUI {

namespace {

// Nothing to show and no events: the frame buffer is the whole result.
class OffscreenWindow : public PlatformWindow {
  public:
    void processEvents(CFrame&) override {}
    void present(const PixelBuffer&, const CRect&) override {}
    unsigned long getWindowId() const override { return 0; }
    bool isOnScreen() const override { return false; }
};

}  // namespace

std::unique_ptr<PlatformWindow> createOffscreenWindow() {
    return std::make_unique<OffscreenWindow>();
}

}  // namespace VSTGUI

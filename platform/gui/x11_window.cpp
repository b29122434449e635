#include "platform/gui/platform_window.h"

namespace VSTGUI {

std::unique_ptr<PlatformWindow> createX11Window(void*, const CRect&) {
    return nullptr;
}

}  // namespace VSTGUI

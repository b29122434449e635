// The back ends a frame shows itself through: none (offscreen: the frame
// buffer is the result) or a child window on an X server.
#pragma once

#include <memory>

#include "platform/gui/gui_types.h"
#include "platform/gui/pixel_buffer.h"

namespace VSTGUI {

class CFrame;

class PlatformWindow {
  public:
    virtual ~PlatformWindow() = default;

    // Handles the window's pending events: mouse input goes to the frame's
    // mouse handlers, exposed areas are invalidated in the frame.
    virtual void processEvents(CFrame& frame) = 0;
    // Shows an area (frame coordinates) of the frame buffer on the screen.
    virtual void present(const PixelBuffer& buffer, const CRect& area) = 0;
    // The native window id (an X11 Window), 0 offscreen.
    virtual unsigned long getWindowId() const = 0;
    // Whether the back end shows the frame on a display.
    virtual bool isOnScreen() const = 0;
    // Whether frames reach the display through shared memory (XShm).
    virtual bool usesSharedMemory() const { return false; }
};

// Keeps everything in the frame buffer; used for tests and snapshots.
std::unique_ptr<PlatformWindow> createOffscreenWindow();

// A child window of the X11 window parent (a Window id passed as void*) on
// the display of $DISPLAY, sized to the frame. The display is connected here,
// and only here. Null when no display can be reached or the window cannot be
// made.
std::unique_ptr<PlatformWindow> createX11Window(void* parent, const CRect& size);
// Lets tests make windows without shared memory, as on a remote display.
void setX11SharedMemoryAllowed(bool allowed);

}  // namespace VSTGUI

// The host's own top-level X11 window, the parent a plug-in's editor opens
// its window in, as a DAW's plug-in window on Linux is.
#pragma once

#include <string>

namespace flmhost {

class TopLevelWindow {
  public:
    // Connects to $DISPLAY; throws HostError when there is no display.
    TopLevelWindow();
    // Destroys the window unless it is already gone, and disconnects.
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    // Maps the window with the given size and title.
    void create(int width, int height, const std::string& title);
    // The X Window id, for the editor's open.
    unsigned long id() const { return window_; }
    // Handles the events of this window that are pending; false once the
    // window was asked to close (WM_DELETE_WINDOW) or was destroyed.
    bool handleEvents();
    // Waits at most milliseconds for events to arrive.
    void wait(int milliseconds);
    // Gives the window a new fixed size, as the plug-in asks.
    bool resize(int width, int height);

  private:
    void fixSize(int width, int height);

    void* display_ = nullptr;  // Display*, kept out of the header with Xlib's macros
    unsigned long window_ = 0;
    unsigned long deleteAtom_ = 0;
    bool open_ = false;
    bool destroyed_ = false;
};

}  // namespace flmhost

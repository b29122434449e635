#include "host/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>

#include "host/plugin_host.h"

namespace flmhost {

namespace {

Display* asDisplay(void* display) {
    return static_cast<Display*>(display);
}

// Xlib's default handler ends the process on any protocol error. A window the
// user or the window manager destroyed under the editor makes the editor's own
// clean-up fail harmlessly; the host carries on and closes in order.
int ignoreProtocolError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

TopLevelWindow::TopLevelWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw HostError(
            name != nullptr && *name != '\0'
                ? "cannot open the X display '" + std::string(name) + "'"
                : std::string("no X display to open the window on (DISPLAY is not set)"));
    }
    display_ = display;
    XSetErrorHandler(ignoreProtocolError);
}

void TopLevelWindow::create(int width, int height, const std::string& title) {
    Display* display = asDisplay(display_);
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                  BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window_, title.c_str());
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XClassHint hint;
    char resName[] = "flmhost";
    char resClass[] = "Flmhost";
    hint.res_name = resName;
    hint.res_class = resClass;
    XSetClassHint(display, window_, &hint);
    fixSize(width, height);
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window_, &deleteAtom, 1);
    deleteAtom_ = deleteAtom;
    XSelectInput(display, window_, StructureNotifyMask);
    XMapWindow(display, window_);
    open_ = true;
    // The window exists on the server before the editor makes its child.
    XSync(display, False);
}

TopLevelWindow::~TopLevelWindow() {
    Display* display = asDisplay(display_);
    if (window_ != 0 && !destroyed_) {
        XDestroyWindow(display, window_);
    }
    XCloseDisplay(display);
}

void TopLevelWindow::fixSize(int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(asDisplay(display_), window_, hints);
        XFree(hints);
    }
}

bool TopLevelWindow::handleEvents() {
    Display* display = asDisplay(display_);
    while (open_ && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The editor's child window has its own connection and handles its
        // own events; only this window's concern the host.
        if (event.xany.window != window_) {
            continue;
        }
        if (event.type == ClientMessage &&
            static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom_) {
            open_ = false;
        } else if (event.type == DestroyNotify) {
            destroyed_ = true;
            open_ = false;
        }
    }
    return open_;
}

void TopLevelWindow::wait(int milliseconds) {
    Display* display = asDisplay(display_);
    XFlush(display);
    if (XPending(display) > 0 || milliseconds <= 0) {
        return;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, milliseconds);
}

bool TopLevelWindow::resize(int width, int height) {
    if (!open_) {
        return false;
    }
    fixSize(width, height);
    XResizeWindow(asDisplay(display_), window_, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XFlush(asDisplay(display_));
    return true;
}

}  // namespace flmhost

// The on-screen back end: a child window of the host's X11 window showing the
// frame buffer, its events handled when the frame idles.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gui/frame.h"
#include "platform/gui/platform_window.h"

namespace VSTGUI {

namespace {

std::atomic<bool> xErrorSeen{false};
std::atomic<bool> sharedMemoryAllowed{true};

int recordXError(Display*, XErrorEvent*) {
    xErrorSeen.store(true);
    return 0;
}

// Catches the protocol errors of the calls made while it lives instead of
// letting Xlib's default handler end the process.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        xErrorSeen.store(false);
        previous_ = XSetErrorHandler(recordXError);
    }
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    // Waits for the server's answers; true when none was an error.
    bool ok() {
        XSync(display_, False);
        return !xErrorSeen.load();
    }

  private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

CButtonState modifierBits(unsigned int state) {
    CButtonState bits = 0;
    if (state & ShiftMask) {
        bits |= kShift;
    }
    if (state & ControlMask) {
        bits |= kControl;
    }
    if (state & Mod1Mask) {
        bits |= kAlt;
    }
    if (state & Mod4Mask) {
        bits |= kApple;
    }
    return bits;
}

CButtonState heldButtonBits(unsigned int state) {
    CButtonState bits = 0;
    if (state & Button1Mask) {
        bits |= kLButton;
    }
    if (state & Button2Mask) {
        bits |= kMButton;
    }
    if (state & Button3Mask) {
        bits |= kRButton;
    }
    return bits;
}

CButtonState buttonBit(unsigned int button) {
    switch (button) {
        case Button1:
            return kLButton;
        case Button2:
            return kMButton;
        case Button3:
            return kRButton;
        default:
            return 0;
    }
}

class X11Window : public PlatformWindow {
  public:
    ~X11Window() override { destroy(); }

    bool create(void* parent, const CRect& size) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            return false;
        }
        width_ = size.width();
        height_ = size.height();
        const int screen = DefaultScreen(display_);
        visual_ = DefaultVisual(display_, screen);
        depth_ = DefaultDepth(display_, screen);
        {
            ErrorTrap trap(display_);
            XSetWindowAttributes attributes;
            std::memset(&attributes, 0, sizeof attributes);
            attributes.colormap = DefaultColormap(display_, screen);
            attributes.background_pixel = BlackPixel(display_, screen);
            attributes.border_pixel = 0;
            attributes.event_mask =
                ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;
            window_ = XCreateWindow(
                display_, static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent)), 0, 0,
                static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0, depth_,
                InputOutput, visual_, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
                &attributes);
            gc_ = XCreateGC(display_, window_, 0, nullptr);
            XMapWindow(display_, window_);
            if (!trap.ok()) {
                return false;
            }
        }
        return createImage();
    }

    void processEvents(CFrame& frame) override {
        if (dead_) {
            return;
        }
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(frame, event);
        }
    }

    void present(const PixelBuffer& buffer, const CRect& area) override {
        if (dead_ || image_ == nullptr) {
            return;
        }
        CRect r = area;
        r.bound(CRect(0, 0, std::min(width_, buffer.width), std::min(height_, buffer.height)));
        if (r.isEmpty()) {
            return;
        }
        for (CCoord y = r.top; y < r.bottom; ++y) {
            const std::uint32_t* src = buffer.row(y);
            if (directPixels_) {
                std::memcpy(image_->data +
                                static_cast<std::size_t>(y) *
                                    static_cast<std::size_t>(image_->bytes_per_line) +
                                static_cast<std::size_t>(r.left) * 4,
                            src + r.left, static_cast<std::size_t>(r.width()) * 4);
            } else {
                for (CCoord x = r.left; x < r.right; ++x) {
                    XPutPixel(image_, x, y, toVisual(src[x]));
                }
            }
        }
        ErrorTrap trap(display_);
        if (shmAttached_) {
            XShmPutImage(display_, window_, gc_, image_, r.left, r.top, r.left, r.top,
                         static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()),
                         False);
        } else {
            XPutImage(display_, window_, gc_, image_, r.left, r.top, r.left, r.top,
                      static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
        }
        // The trap's sync also guarantees the server has read shared memory
        // before it is drawn into again.
        if (!trap.ok()) {
            // The window is gone (its parent was destroyed): stop using it.
            dead_ = true;
        }
    }

    unsigned long getWindowId() const override { return window_; }
    bool isOnScreen() const override { return !dead_; }
    bool usesSharedMemory() const override { return shmAttached_; }

  private:
    void handle(CFrame& frame, const XEvent& event) {
        switch (event.type) {
            case Expose: {
                const XExposeEvent& e = event.xexpose;
                frame.invalidate(CRect(e.x, e.y, e.x + e.width, e.y + e.height));
                break;
            }
            case ButtonPress: {
                const XButtonEvent& e = event.xbutton;
                CPoint where(e.x, e.y);
                if (e.button == Button4 || e.button == Button5) {
                    frame.onWheel(where, e.button == Button4 ? 1.0f : -1.0f, modifierBits(e.state));
                    break;
                }
                const CButtonState bit = buttonBit(e.button);
                // One press at a time; other buttons are ignored until it ends.
                if (bit == 0 || pressed_ != 0) {
                    break;
                }
                pressed_ = e.button;
                frame.onMouseDown(where, bit | modifierBits(e.state));
                break;
            }
            case ButtonRelease: {
                const XButtonEvent& e = event.xbutton;
                if (e.button != pressed_) {
                    break;
                }
                pressed_ = 0;
                CPoint where(e.x, e.y);
                frame.onMouseUp(where, buttonBit(e.button) | modifierBits(e.state));
                break;
            }
            case MotionNotify: {
                XMotionEvent e = event.xmotion;
                // Only the latest position of a burst matters.
                XEvent next;
                while (XCheckTypedWindowEvent(display_, window_, MotionNotify, &next)) {
                    e = next.xmotion;
                }
                if (pressed_ == 0) {
                    break;
                }
                CPoint where(e.x, e.y);
                frame.onMouseMoved(where, heldButtonBits(e.state) | modifierBits(e.state));
                break;
            }
            default:
                break;
        }
    }

    // The frame buffer's 0xAARRGGBB as a pixel value of the window's visual.
    unsigned long toVisual(std::uint32_t p) const {
        auto place = [](std::uint32_t channel, unsigned long mask) {
            if (mask == 0) {
                return 0ul;
            }
            int shift = 0;
            while (((mask >> shift) & 1ul) == 0) {
                ++shift;
            }
            int bits = 0;
            while (((mask >> (shift + bits)) & 1ul) != 0) {
                ++bits;
            }
            const unsigned long v = bits >= 8 ? (channel << (bits - 8)) : (channel >> (8 - bits));
            return (v << shift) & mask;
        };
        return place((p >> 16) & 0xFF, visual_->red_mask) |
               place((p >> 8) & 0xFF, visual_->green_mask) | place(p & 0xFF, visual_->blue_mask);
    }

    bool createImage() {
        if (sharedMemoryAllowed.load() && XShmQueryExtension(display_)) {
            image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                     nullptr, &shm_, static_cast<unsigned>(width_),
                                     static_cast<unsigned>(height_));
            if (image_ != nullptr) {
                shm_.shmid = shmget(IPC_PRIVATE,
                                    static_cast<std::size_t>(image_->bytes_per_line) *
                                        static_cast<std::size_t>(image_->height),
                                    IPC_CREAT | 0600);
                void* address = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : nullptr;
                if (address != nullptr && address != reinterpret_cast<void*>(-1)) {
                    shm_.shmaddr = image_->data = static_cast<char*>(address);
                    shm_.readOnly = False;
                    ErrorTrap trap(display_);
                    XShmAttach(display_, &shm_);
                    shmAttached_ = trap.ok();
                    if (!shmAttached_) {
                        shmdt(address);
                    }
                }
                if (shm_.shmid >= 0) {
                    // Freed once both sides detach.
                    shmctl(shm_.shmid, IPC_RMID, nullptr);
                }
                if (!shmAttached_) {
                    image_->data = nullptr;
                    XDestroyImage(image_);
                    image_ = nullptr;
                }
            }
        }
        if (image_ == nullptr) {
            // A server elsewhere (or without the extension): plain image
            // transfers.
            image_ =
                XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
            if (image_ == nullptr) {
                return false;
            }
            plainData_.assign(static_cast<std::size_t>(image_->bytes_per_line) *
                                  static_cast<std::size_t>(image_->height),
                              0);
            image_->data = plainData_.data();
        }
        const std::uint32_t probe = 1;
        const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
        directPixels_ = image_->bits_per_pixel == 32 && visual_->red_mask == 0xFF0000ul &&
                        visual_->green_mask == 0xFF00ul && visual_->blue_mask == 0xFFul &&
                        image_->byte_order == (littleEndian ? LSBFirst : MSBFirst);
        return true;
    }

    void destroy() {
        if (display_ == nullptr) {
            return;
        }
        {
            ErrorTrap trap(display_);
            if (image_ != nullptr) {
                if (shmAttached_) {
                    XShmDetach(display_, &shm_);
                }
                image_->data = nullptr;  // not Xlib's to free
                XDestroyImage(image_);
                image_ = nullptr;
            }
            if (gc_ != nullptr) {
                XFreeGC(display_, gc_);
            }
            if (window_ != 0) {
                XDestroyWindow(display_, window_);
            }
            trap.ok();
        }
        if (shmAttached_) {
            shmdt(shm_.shmaddr);
        }
        XCloseDisplay(display_);
        display_ = nullptr;
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool shmAttached_ = false;
    bool directPixels_ = false;
    bool dead_ = false;
    std::vector<char> plainData_;
    CCoord width_ = 0;
    CCoord height_ = 0;
    unsigned int pressed_ = 0;
};

}  // namespace

void setX11SharedMemoryAllowed(bool allowed) {
    sharedMemoryAllowed.store(allowed);
}

std::unique_ptr<PlatformWindow> createX11Window(void* parent, const CRect& size) {
    if (parent == nullptr || size.isEmpty()) {
        return nullptr;
    }
    auto window = std::make_unique<X11Window>();
    if (!window->create(parent, size)) {
        return nullptr;
    }
    return window;
}

}  // namespace VSTGUI

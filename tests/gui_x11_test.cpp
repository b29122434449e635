// The on-screen back end on a private Xvfb server: the frame's child window
// inside the host's parent window, X input reaching the controls, and the
// window showing exactly the frame buffer.
#include <gtest/gtest.h>

// Xlib's macros (None among them) must come after the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/gui_test_support.h"

extern char** environ;

namespace {

using namespace VSTGUI;
using guitest::makeStrip;
using guitest::Recorder;

// One Xvfb per test program; it picks a free display number itself.
class XServer {
  public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                              "1024x768x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

XServer gServer;
bool gServerUp = false;

class X11Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gServerUp = gServer.start();
        if (gServerUp) {
            setenv("DISPLAY", gServer.display().c_str(), 1);
            // A connection held for the whole suite keeps the server from
            // resetting between tests.
            keeper_ = XOpenDisplay(gServer.display().c_str());
            gServerUp = keeper_ != nullptr;
        }
    }
    static void TearDownTestSuite() {
        if (keeper_ != nullptr) {
            XCloseDisplay(keeper_);
            keeper_ = nullptr;
        }
        gServer.stop();
    }
    static inline Display* keeper_ = nullptr;

    void SetUp() override {
        if (!gServerUp) {
            GTEST_SKIP() << "Xvfb is not available";
        }
        display_ = XOpenDisplay(gServer.display().c_str());
        ASSERT_NE(display_, nullptr);
        const int screen = DefaultScreen(display_);
        parent_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 800, 400, 0,
                                      BlackPixel(display_, screen), WhitePixel(display_, screen));
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XDestroyWindow(display_, parent_);
            XCloseDisplay(display_);
        }
    }

    void* parentHandle() const {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent_));
    }

    // Sends a button event to the window as the server would deliver it.
    void sendButton(Window w, int type, unsigned button, int x, int y, unsigned state) {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xbutton.type = type;
        e.xbutton.display = display_;
        e.xbutton.window = w;
        e.xbutton.root = DefaultRootWindow(display_);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.state = state;
        e.xbutton.same_screen = True;
        const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        XSendEvent(display_, w, False, mask, &e);
        XSync(display_, False);
    }

    // Idles the frame until the condition holds or two seconds pass.
    static bool idleUntil(CFrame& frame, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            frame.idle();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    Display* display_ = nullptr;
    Window parent_ = 0;
};

TEST_F(X11Test, FrameOpensAChildWindowInsideTheParent) {
    CFrame* frame = new CFrame(CRect(0, 0, 701, 336), parentHandle(), nullptr);
    ASSERT_TRUE(frame->getPlatformWindow()->isOnScreen());
    const Window child = frame->getPlatformWindow()->getWindowId();
    Window root = 0;
    Window parentOfChild = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display_, child, &root, &parentOfChild, &children, &count));
    if (children != nullptr) {
        XFree(children);
    }
    EXPECT_EQ(parentOfChild, parent_);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display_, child, &attributes));
    EXPECT_EQ(attributes.width, 701);
    EXPECT_EQ(attributes.height, 336);
    EXPECT_EQ(attributes.map_state, IsViewable);
    frame->forget();
    // Closing takes the window down with it.
    XSync(display_, False);
    ASSERT_TRUE(XQueryTree(display_, parent_, &root, &parentOfChild, &children, &count));
    if (children != nullptr) {
        XFree(children);
    }
    EXPECT_EQ(count, 0u);
}

TEST_F(X11Test, ButtonEventsReachTheControlsWithTheirButtonState) {
    AEffGUIEditor::setKnobMode(kLinearMode);
    Recorder rec;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), parentHandle(), &rec);
    CBitmap* strip = makeStrip(20, 20, 2);
    COnOffButton* lamp = new COnOffButton(CRect(10, 10, 30, 30), &rec, 4, strip);
    CAnimKnob* knob = new CAnimKnob(CRect(100, 10, 140, 50), &rec, 1, 2, 20, strip);
    strip->forget();
    frame->addView(lamp);
    frame->addView(knob);
    const Window child = frame->getPlatformWindow()->getWindowId();

    sendButton(child, ButtonPress, Button1, 20, 20, 0);
    sendButton(child, ButtonRelease, Button1, 20, 20, Button1Mask);
    EXPECT_TRUE(idleUntil(*frame, [&] { return lamp->getValue() == 1.0f; }));
    EXPECT_EQ(rec.kinds(), "BVE");

    // The right button reaches nothing; Control with the left is 34, which
    // sets a knob to its default.
    rec.events.clear();
    sendButton(child, ButtonPress, Button3, 20, 20, 0);
    sendButton(child, ButtonRelease, Button3, 20, 20, Button3Mask);
    knob->setDefaultValue(1.0f);
    knob->setValue(0.2f);
    sendButton(child, ButtonPress, Button1, 120, 30, ControlMask);
    sendButton(child, ButtonRelease, Button1, 120, 30, ControlMask | Button1Mask);
    EXPECT_TRUE(idleUntil(*frame, [&] { return knob->getValue() == 1.0f; }));
    EXPECT_FLOAT_EQ(lamp->getValue(), 1.0f);

    // Wheel buttons step the knob down and up.
    sendButton(child, ButtonPress, Button5, 120, 30, 0);
    EXPECT_TRUE(idleUntil(*frame, [&] { return knob->getValue() < 0.95f; }));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.9f);
    frame->forget();
}

class X11TransferTest : public X11Test, public ::testing::WithParamInterface<bool> {};

TEST_P(X11TransferTest, WindowShowsExactlyTheFrameBuffer) {
    setX11SharedMemoryAllowed(GetParam());
    CFrame* frame = new CFrame(CRect(0, 0, 120, 60), parentHandle(), nullptr);
    setX11SharedMemoryAllowed(true);
    // Xvfb offers shared memory to local clients.
    EXPECT_EQ(frame->getPlatformWindow()->usesSharedMemory(), GetParam());
    CBitmap* back = guitest::makeSolid(120, 60, 0xFF203040u);
    frame->setBackground(back);
    back->forget();
    CBitmap* strip = makeStrip(20, 20, 4);
    CMovieBitmap* meter = new CMovieBitmap(CRect(5, 5, 25, 25), nullptr, 55, 4, 20, strip);
    strip->forget();
    meter->setValue(2.0f / 3.0f);
    frame->addView(meter);
    CTextLabel* label = new CTextLabel(CRect(30, 20, 110, 50), "A#");
    label->setFontColor(MakeCColor(255, 0, 0, 255));
    label->setTransparency(true);
    frame->addView(label);

    auto matches = [&] {
        XSync(display_, False);
        const Window child = frame->getPlatformWindow()->getWindowId();
        XImage* image = XGetImage(display_, child, 0, 0, 120, 60, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return false;
        }
        bool same = true;
        for (int y = 0; y < 60 && same; ++y) {
            for (int x = 0; x < 120 && same; ++x) {
                same = (XGetPixel(image, x, y) & 0xFFFFFFul) ==
                       (frame->getBuffer().pixel(x, y) & 0xFFFFFFu);
            }
        }
        XDestroyImage(image);
        return same;
    };
    EXPECT_TRUE(idleUntil(*frame, matches));
    // A change shows after the next idle.
    meter->setValue(1.0f);
    label->setText("OFF");
    frame->idle();
    EXPECT_TRUE(matches());
    EXPECT_EQ(frame->getBuffer().pixel(10, 10) & 0xFF, 4u);
    frame->forget();
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryOrPlain, X11TransferTest, ::testing::Values(true, false));

TEST_F(X11Test, AParentThatIsNoWindowFallsBackToOffscreen) {
    void* bogus = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7ffffff0));
    CFrame* frame = new CFrame(CRect(0, 0, 50, 50), bogus, nullptr);
    EXPECT_FALSE(frame->getPlatformWindow()->isOnScreen());
    frame->idle();
    frame->forget();
}

TEST(X11OffscreenTest, NoParentNeverTouchesADisplay) {
    // With no server to reach, a null parent still gives a working frame, and
    // a parent gives an offscreen one instead of failing.
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":64999", 1);
    for (void* parent : {static_cast<void*>(nullptr), reinterpret_cast<void*>(std::uintptr_t{1})}) {
        CFrame* frame = new CFrame(CRect(0, 0, 10, 10), parent, nullptr);
        EXPECT_FALSE(frame->getPlatformWindow()->isOnScreen());
        EXPECT_EQ(frame->getPlatformWindow()->getWindowId(), 0u);
        frame->idle();
        frame->forget();
    }
    if (saved != nullptr) {
        setenv("DISPLAY", keep.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

}  // namespace

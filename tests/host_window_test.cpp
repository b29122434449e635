// The host's window side as a user meets it: `flmhost window` on a real X
// server (Xvfb, started here), clicked with xdotool, photographed with
// ImageMagick's import and closed the two ways a window closes; and
// `flmhost snapshot`, the same window drawn offscreen.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/vst/aeffect.h"
#include "plugin/effect.h"
#include "plugin/parameter_table.h"
#include "tests/host_run.h"
#include "tests/test_support.h"

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>

namespace {

using namespace flmtest;
using Clock = std::chrono::steady_clock;

const std::string kHost = std::string(FLM_BINARY_DIR) + "/host/flmhost";
const std::string kRiff = std::string(FLM_BINARY_DIR) + "/host/make_bass_riff";
const std::string kModule = std::string(FLM_BINARY_DIR) + "/plugin/libfulminor.so";
constexpr int kWidth = 701;
constexpr int kHeight = 336;

// A program found on PATH, or empty.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    return std::string();
}

// Whether our plug-in has its window yet: the has-editor flag of a new
// instance, read through the module's entry as a host reads it.
bool pluginHasEditor() {
    void* module = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return false;
    }
    bool has = false;
    if (auto entry = reinterpret_cast<PluginEntryProc>(dlsym(module, "VSTPluginMain"))) {
        if (AEffect* e = entry(nullptr)) {
            has = (e->flags & effFlagsHasEditor) != 0;
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        }
    }
    dlclose(module);
    return has;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    // The colour without alpha: a screen has none.
    std::uint32_t rgb(int x, int y) const {
        const unsigned char* p =
            &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)) *
                  4];
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
};

bool readPng(const std::string& path, Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Pixels whose colour differs; -1 when the sizes differ.
long differingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    long n = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            n += a.rgb(x, y) != b.rgb(x, y);
        }
    }
    return n;
}

// A program running in the background with its output streams in files.
class Background {
  public:
    Background(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
               bool leakChecks = true) {
        pid_ = fork();
        if (pid_ == 0) {
            // Gone with the test, should the test die first.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (!leakChecks) {
                // Another vendor's plug-in and its graphics drivers are not
                // ours to keep free of leaks; the sanitizer build looks only
                // at what the host does.
                const char* options = std::getenv("ASAN_OPTIONS");
                const std::string all =
                    std::string(options != nullptr ? options : "") + ":detect_leaks=0";
                setenv("ASAN_OPTIONS", all.c_str(), 1);
            }
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            dup2(o, STDOUT_FILENO);
            dup2(e, STDERR_FILENO);
            dup2(in, STDIN_FILENO);
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Background() {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // The exit status once it ended within the time, -1 if it did not end.
    int wait(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!finished_) {
            int raw = 0;
            const pid_t got = waitpid(pid_, &raw, WNOHANG);
            if (got == pid_) {
                finished_ = true;
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            } else if (Clock::now() > end) {
                return -1;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return status_;
    }
    bool running() { return wait(std::chrono::milliseconds(0)) < 0; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool finished_ = false;
    int status_ = -1;
};

// One X server for the whole suite, on a display number it picks itself so
// that parallel runs do not collide.
class XServer {
  public:
    static XServer& instance() {
        static XServer server;
        return server;
    }
    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& why() const { return why_; }

    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

  private:
    XServer() {
        const std::string xvfb = onPath("Xvfb");
        if (xvfb.empty()) {
            why_ = "Xvfb is not installed (scripts/setup-deps installs it)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            why_ = "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            why_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + number;
    }

    pid_t pid_ = -1;
    std::string display_;
    std::string why_;
};

class HostWindowTest : public flm::test::ScratchFolderTest {
  protected:
    HostWindowTest() : ScratchFolderTest("host_window_test_work") {}

    // Skips unless an X server runs; DISPLAY then names it for every child.
    void needDisplay() {
        XServer& server = XServer::instance();
        if (!server.running()) {
            GTEST_SKIP() << server.why();
        }
        for (const char* tool : {"xdotool", "import"}) {
            if (onPath(tool).empty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/setup-deps installs it)";
            }
        }
        setenv("DISPLAY", server.display().c_str(), 1);
    }

    void needEditor() {
        if (!pluginHasEditor()) {
            GTEST_SKIP() << "the plug-in has no editor yet: its window cannot open";
        }
    }

    Result run(const std::string& program, const std::string& args) {
        return runProgram(program, args, dir);
    }

    std::unique_ptr<Background> startWindow(const std::vector<std::string>& options,
                                            bool leakChecks = true) {
        std::vector<std::string> argv{kHost, "window"};
        argv.insert(argv.end(), options.begin(), options.end());
        return std::make_unique<Background>(argv, dir + "/window.out", dir + "/window.err",
                                            leakChecks);
    }

    // The top-level window titled title once its child (the editor's own
    // window) is there; 0 when it does not appear within a few seconds.
    unsigned long waitForWindow(const std::string& title, Background& host, bool withChild = true) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return 0;
        }
        unsigned long found = 0;
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (found == 0 && Clock::now() < end && host.running()) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                           &count) != 0) {
                for (unsigned k = 0; k < count && found == 0; ++k) {
                    char* name = nullptr;
                    if (XFetchName(display, children[k], &name) != 0 && name != nullptr) {
                        if (title == name && (!withChild || childCount(display, children[k]) > 0)) {
                            found = children[k];
                        }
                        XFree(name);
                    }
                }
                if (children != nullptr) {
                    XFree(children);
                }
            }
            if (found == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        XCloseDisplay(display);
        return found;
    }

    static unsigned childCount(Display* display, Window window) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            return 0;
        }
        if (children != nullptr) {
            XFree(children);
        }
        return count;
    }

    // Asks the window to close as a window manager's close button does.
    static void sendDeleteRequest(unsigned long window) {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        XCloseDisplay(display);
    }

    std::string windowId(unsigned long id) { return std::to_string(id); }

    // A screenshot of the real window by ImageMagick.
    bool screenshot(unsigned long window, const std::string& path, Picture& picture) {
        // import waits for a window that has gone away; a host that died must
        // fail the test, not hang it.
        const Result r =
            run("timeout", "20 import -window " + windowId(window) + " '" + path + "'");
        return r.status == 0 && readPng(path, picture);
    }

    // The exported value of a parameter, by its preset key.
    static float exportedValue(const std::string& file, const char* key) {
        const std::string text = readAll(file);
        const std::string attribute = std::string(key) + "=\"";
        const auto at = text.find(attribute);
        if (at == std::string::npos) {
            ADD_FAILURE() << key << " not in " << file;
            return -1.0f;
        }
        return std::stof(text.substr(at + attribute.size()));
    }
};

TEST_F(HostWindowTest, NoDisplayIsOneErrorLine) {
    // No display named, and one that does not exist.
    for (const char* env : {"-u DISPLAY", "DISPLAY=:9999"}) {
        expectOneErrorLine(run("/usr/bin/env", std::string(env) + " '" + kHost + "' window"), env,
                           "display");
    }
}

TEST_F(HostWindowTest, BadOptionsAreOneErrorLine) {
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"window --more", "unknown option '--more'"},
        {"window extra", "takes no file"},
        {"window --play", "needs an argument"},
        {"window --play a.wav --input", "exclude each other"},
        {"snapshot", "needs one output file"},
        {"snapshot a.png b.png", "needs one output file"},
        {"snapshot a.png --play x.wav", "unknown option '--play'"},
        {"snapshot '" + dir + "/a.png' --plugin '" + std::string(FLM_BINARY_DIR) +
             "/tests/probe_plugin.so'",
         "only this rig's own window"},
    };
    for (const Case& c : cases) {
        expectOneErrorLine(run(kHost, c.args), c.args, c.message);
    }
    EXPECT_NE(access((dir + "/a.png").c_str(), F_OK), 0);
}

TEST_F(HostWindowTest, WindowErrorsAreOneLine) {
    needDisplay();
    needEditor();
    const std::string text = dir + "/notes.txt";
    std::ofstream(text) << "not audio\n";
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"window --play '" + dir + "/missing.wav'", "cannot read input"},
        {"window --play '" + text + "'", "unsupported audio format"},
        {"window --set NoSuchKnob=1", "unknown parameter 'NoSuchKnob'"},
        {"window --export '" + dir + "/no/such/folder/x.xml'", "cannot write preset file"},
        {"window --plugin '" + std::string(FLM_BINARY_DIR) + "/tests/probe_plugin.so'",
         "has no window"},
    };
    for (const Case& c : cases) {
        expectOneErrorLine(run(kHost, c.args), c.args, c.message);
    }
}

TEST_F(HostWindowTest, SnapshotIsTheEditorsSizeAndShowsTheMorePanel) {
    needEditor();
    const std::string plain = dir + "/plain.png";
    const std::string more = dir + "/more.png";
    Result r = run(kHost, "snapshot '" + plain + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run(kHost, "snapshot '" + more + "' --more");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture a, b;
    ASSERT_TRUE(readPng(plain, a));
    ASSERT_TRUE(readPng(more, b));
    EXPECT_EQ(a.width, kWidth);
    EXPECT_EQ(a.height, kHeight);
    EXPECT_GT(differingPixels(a, b), 0) << "the MORE panel changes nothing";

    // A snapshot that cannot be written leaves no file behind.
    r = run(kHost, "snapshot '" + dir + "/no/such/folder/x.png'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("cannot write snapshot"), std::string::npos) << r.err;
    EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"more.png", "plain.png"}));
}

TEST_F(HostWindowTest, ClickOnALampChangesItsParameterAndDestroyingTheWindowEndsTheHost) {
    needDisplay();
    needEditor();
    std::unique_ptr<flm::Effect> reference(new flm::Effect(nullptr));
    const int compA = 4;
    ASSERT_STREQ(flm::kParameterTable[compA].presetKey, "compressorA_enable");
    const float before = reference->getParameter(compA);

    const std::string exported = dir + "/final.xml";
    auto host = startWindow({"--export", exported});
    const unsigned long window = waitForWindow("Fulminor", *host);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    // The CompA lamp covers 130,32 to 150,52 of the window.
    Result r = run("xdotool", "mousemove --window " + windowId(window) + " 140 42 click 1");
    ASSERT_EQ(r.status, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    r = run("xdotool", "windowclose " + windowId(window));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");
    EXPECT_EQ(exportedValue(exported, "compressorA_enable"), before < 1.0f ? 1.0f : 0.0f);
    // Nothing else moved.
    EXPECT_EQ(exportedValue(exported, "volume"), reference->getParameter(52));
}

// A saved continuous value of parameter index in a session file (the chunk
// starts at byte 64, its entries at 60, 16 bytes each).
double sessionValue(const std::string& bytes, int index) {
    const std::size_t at = 64 + 60 + 16 * static_cast<std::size_t>(index) + 8;
    if (bytes.size() < at + 8) {
        return -1.0;
    }
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        bits = (bits << 8) | static_cast<unsigned char>(bytes[at + k]);
    }
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST_F(HostWindowTest, LibraryPathOpensTheEditorInItsViewAndKeepsWhatTheWindowMoved) {
    needDisplay();
    needEditor();
    std::unique_ptr<flm::Effect> reference(new flm::Effect(nullptr));
    const float before = reference->getParameter(4);  // CompA
    const std::string session = dir + "/window.flmsession";
    auto host = startWindow({"--via", "library", "--set", "Volume=0.25", "--state-out", session});
    const unsigned long window = waitForWindow("Korvane FLM Pro", *host);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    Result r = run("xdotool", "getwindowgeometry " + windowId(window));
    EXPECT_NE(r.out.find("Geometry: 701x336"), std::string::npos) << r.out;
    // The CompA lamp covers 130,32 to 150,52 of the window: the click goes
    // through the binding's host callback into the host control.
    r = run("xdotool", "mousemove --window " + windowId(window) + " 140 42 click 1");
    ASSERT_EQ(r.status, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sendDeleteRequest(window);
    ASSERT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");
    const std::string bytes = readAll(session);
    ASSERT_EQ(bytes.size(), 64u + 908u);
    EXPECT_EQ(sessionValue(bytes, 4), before < 1.0f ? 1.0 : 0.0);
    EXPECT_NEAR(sessionValue(bytes, 52), 0.25, 1e-9);
    EXPECT_EQ(readAll(dir + "/window.err"), "");
}

TEST_F(HostWindowTest, CloseRequestEndsTheLoopAndExportsTheValuesGiven) {
    needDisplay();
    needEditor();
    const std::string exported = dir + "/final.xml";
    auto host = startWindow({"--program", "5", "--set", "Volume=0.25", "--export", exported});
    const unsigned long window = waitForWindow("Fulminor", *host);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    sendDeleteRequest(window);
    ASSERT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");
    std::unique_ptr<flm::Effect> reference(new flm::Effect(nullptr));
    reference->setProgram(5);
    EXPECT_EQ(exportedValue(exported, "volume"), 0.25f);
    EXPECT_EQ(exportedValue(exported, "compressorA_enable"), reference->getParameter(4));
    EXPECT_EQ(readAll(dir + "/window.err"), "");
}

TEST_F(HostWindowTest, ScreenshotOfTheWindowEqualsTheOffscreenSnapshot) {
    needDisplay();
    needEditor();
    Picture plain, more;
    for (const bool withMore : {false, true}) {
        const std::string snap = dir + (withMore ? "/more.png" : "/plain.png");
        const Result r =
            run(kHost, "snapshot '" + snap + "' --program 7" + (withMore ? " --more" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(readPng(snap, withMore ? more : plain));
    }
    ASSERT_EQ(plain.width, kWidth);
    ASSERT_EQ(plain.height, kHeight);

    auto host = startWindow({"--program", "7"});
    const unsigned long window = waitForWindow("Fulminor", *host);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    // The window shows what it drew by its next idle; allow it a few.
    const auto matches = [&](const Picture& expected) {
        long differing = -2;
        Picture shot;
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            if (!screenshot(window, dir + "/screen.png", shot)) {
                return -3L;
            }
            differing = differingPixels(shot, expected);
            if (differing == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return differing;
    };
    EXPECT_EQ(matches(plain), 0) << "pixels differ between the window and its snapshot";
    // The MORE button (627,148 to 691,169) lays the panel over the window.
    const Result r = run("xdotool", "mousemove --window " + windowId(window) + " 670 158 click 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(matches(more), 0) << "pixels differ between the window and the MORE snapshot";
    sendDeleteRequest(window);
    EXPECT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");
}

TEST_F(HostWindowTest, PlayingAFileLightsTheMetersAndNeedsNoSoundDevice) {
    needDisplay();
    needEditor();
    const std::string in = dir + "/riff.wav";
    ASSERT_EQ(run(kRiff, "'" + in + "' --seconds 1").status, 0);
    const std::string snap = dir + "/snapshot.png";
    ASSERT_EQ(run(kHost, "snapshot '" + snap + "'").status, 0);
    Picture idle;
    ASSERT_TRUE(readPng(snap, idle));

    auto host = startWindow({"--play", in});
    const unsigned long window = waitForWindow("Fulminor", *host);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    // Sound runs through the rig in real time, so the meters light within a
    // moment whether or not there is a sound device.
    long differing = 0;
    const auto end = Clock::now() + std::chrono::seconds(5);
    Picture shot;
    while (differing <= 0 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(screenshot(window, dir + "/screen.png", shot));
        differing = differingPixels(shot, idle);
    }
    EXPECT_GT(differing, 0) << "the window shows nothing of the sound";
    sendDeleteRequest(window);
    ASSERT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");
    // Without a device the host says so in one line; with one, nothing.
    const std::string err = readAll(dir + "/window.err");
    if (!err.empty()) {
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("runs silently in real time"), std::string::npos) << err;
    }
}

TEST_F(HostWindowTest, PlayingAToneWithTheTunerOnShowsItsNoteAndLightsTheMeters) {
    needDisplay();
    needEditor();
    // An A at 110 Hz; the window drawn offscreen while the same note played
    // (docs/window_playing.png, made by the editor's snapshot test) shows what
    // the tuner's note label reads for it.
    std::vector<float> tone(44100 * 4);
    for (std::size_t k = 0; k < tone.size(); ++k) {
        tone[k] = 0.5f * static_cast<float>(std::sin(2.0 * flm::test::kPi * 110.0 *
                                                     static_cast<double>(k) / 44100.0));
    }
    const std::string in = dir + "/a110.wav";
    ASSERT_TRUE(writeMonoFloatWav(in, tone, 44100));
    Picture reading;
    ASSERT_TRUE(readPng(std::string(FLM_SOURCE_DIR) + "/docs/window_playing.png", reading));
    const std::string snap = dir + "/idle.png";
    ASSERT_EQ(run(kHost, "snapshot '" + snap + "'").status, 0);
    Picture idle;
    ASSERT_TRUE(readPng(snap, idle));

    // The note text stands between the two LEDs of the tuner display.
    const auto noteMatches = [&](const Picture& shot) {
        for (int y = 287; y < 305; ++y) {
            for (int x = 627; x < 652; ++x) {
                if (shot.rgb(x, y) != reading.rgb(x, y)) {
                    return false;
                }
            }
        }
        return true;
    };
    const auto lit = [&](const Picture& shot, int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (shot.rgb(x, y) != idle.rgb(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_FALSE(noteMatches(idle)) << "the tuner reads the note before anything plays";

    auto host = startWindow({"--play", in});
    const unsigned long window = waitForWindow("Fulminor", *host);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    // The tuner button covers the display box, 616,286 to 662,306.
    Result r = run("xdotool", "mousemove --window " + windowId(window) + " 639 296 click 1");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture shot;
    bool note = false;
    bool meters = false;
    const auto end = Clock::now() + std::chrono::seconds(8);
    while (!(note && meters) && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(screenshot(window, dir + "/screen.png", shot));
        note = noteMatches(shot);
        // The IN lamp and channel A's output meter.
        meters = lit(shot, 542, 176, 562, 196) && lit(shot, 623, 31, 635, 67);
    }
    EXPECT_TRUE(note) << "the tuner does not read A for a 110 Hz tone";
    EXPECT_TRUE(meters) << "the meters stay dark while the tone plays";
    sendDeleteRequest(window);
    ASSERT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");
}

// The window's size as the X server has it, once it is width x height;
// whatever it is after a few seconds otherwise.
std::pair<int, int> waitForSize(unsigned long window, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return {0, 0};
    }
    XWindowAttributes attributes{};
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (XGetWindowAttributes(display, window, &attributes) != 0 &&
           (attributes.width != width || attributes.height != height) && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return {attributes.width, attributes.height};
}

TEST_F(HostWindowTest, EditorIsOpenedInTheHostsWindowIdledAndClosedBeforeThePlugin) {
    needDisplay();
    const std::string in = dir + "/tone.wav";
    ASSERT_TRUE(writeMonoFloatWav(in, std::vector<float>(800, 0.5f), 8000));
    // The probe tells its window's size only once the window is open.
    const std::string log = dir + "/probe.log";
    setenv("FLM_PROBE_LOG", log.c_str(), 1);
    setenv("FLM_PROBE_EDITOR", "late", 1);
    auto host = startWindow(
        {"--plugin", std::string(FLM_BINARY_DIR) + "/tests/probe_plugin.so", "--play", in});
    unsetenv("FLM_PROBE_LOG");
    unsetenv("FLM_PROBE_EDITOR");
    const unsigned long window = waitForWindow("Probe", *host, false);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    EXPECT_EQ(waitForSize(window, 300, 200), std::make_pair(300, 200));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    sendDeleteRequest(window);
    ASSERT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");

    // The driving calls in order, a run of idles counted once.
    std::vector<std::string> order;
    int idles = 0;
    std::istringstream lines(readAll(log));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string opcode, index, value, opt, ptr;
        fields >> opcode >> index >> value >> opt >> ptr;
        if (opcode == "19") {
            ++idles;
            if (!order.empty() && order.back() == "19") {
                continue;
            }
        }
        if (opcode == "14") {
            EXPECT_EQ(ptr, windowId(window)) << "the editor opens in the host's window";
        }
        if (opcode == "10") {
            order.push_back("10 " + opt);
        } else if (opcode == "11" || opcode == "12") {
            order.push_back(opcode + " " + value);
        } else if (opcode == "0" || opcode == "1" || opcode == "14" || opcode == "15" ||
                   opcode == "19") {
            order.push_back(opcode);
        }
    }
    // Opened, told the file's rate and the longest block, resumed, the window
    // opened and idled, closed before the plug-in is suspended and closed.
    EXPECT_EQ(order, (std::vector<std::string>{"0", "10 8000", "11 4096", "12 1", "14", "19", "15",
                                               "12 0", "1"}));
    // About 30 a second for 0.4 s and more; a loose bound, not a timing.
    EXPECT_GE(idles, 3);
}

TEST_F(HostWindowTest, AnotherPluginsWindowOpensAndCloses) {
    needDisplay();
    // Debian's dpf-plugins-vst ships plug-ins with windows of their own.
    std::string plugin;
    for (const char* folder :
         {"/usr/lib/vst", "/usr/lib/x86_64-linux-gnu/vst", "/usr/local/lib/vst"}) {
        const std::string path = std::string(folder) + "/glBars-vst.so";
        if (access(path.c_str(), R_OK) == 0) {
            plugin = path;
            break;
        }
    }
    if (plugin.empty()) {
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    }
    auto host = startWindow({"--plugin", plugin}, false);
    // Titled with the plug-in's effect name.
    const unsigned long window = waitForWindow("glBars", *host);
    ASSERT_NE(window, 0u) << readAll(dir + "/window.err");
    sendDeleteRequest(window);
    EXPECT_EQ(host->wait(std::chrono::seconds(10)), 0) << readAll(dir + "/window.err");
}

}  // namespace

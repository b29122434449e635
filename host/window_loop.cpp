#include "host/window_loop.h"

#include <chrono>
#include <csignal>

#include "host/x11_window.h"

namespace flmhost {

namespace {

// Idle calls a second, as hosts give plug-in windows.
constexpr int kIdlePerSecond = 30;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void requestStop(int) {
    gStopRequested = 1;
}

}  // namespace

StopOnSignal::StopOnSignal() {
    static_assert(sizeof kStopSignals / sizeof kStopSignals[0] == kSignals, "one slot a signal");
    gStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < kSignals; ++k) {
        sigaction(kStopSignals[k], &action, &saved_[k]);
    }
}

StopOnSignal::~StopOnSignal() {
    for (std::size_t k = 0; k < kSignals; ++k) {
        sigaction(kStopSignals[k], &saved_[k], nullptr);
    }
}

void runWindowLoop(TopLevelWindow& window, const std::function<void()>& idle) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1000000 / kIdlePerSecond);
    auto next = Clock::now();
    while (gStopRequested == 0 && window.handleEvents()) {
        idle();
        next += period;
        const auto now = Clock::now();
        if (next < now) {
            // Fell behind (a modal dialog, a slow draw): no burst of idles.
            next = now;
        }
        window.wait(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
    }
}

}  // namespace flmhost

// The host's window loop, shared by both ways into the plug-in: idle calls at
// a steady rate while the window is open, and signals that close the window
// in order instead of ending the process mid-way.
#pragma once

#include <signal.h>

#include <cstddef>
#include <functional>

namespace flmhost {

class TopLevelWindow;

// While one lives, Ctrl-C or a termination request makes runWindowLoop
// return, so the editor, the plug-in and any export close in order.
class StopOnSignal {
  public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

  private:
    static constexpr std::size_t kSignals = 3;
    struct sigaction saved_[kSignals] {};
};

// Handles the window's events and calls idle at a steady rate until the
// window closes or a stop is requested.
void runWindowLoop(TopLevelWindow& window, const std::function<void()>& idle);

}  // namespace flmhost

// A change a setter leaves for the module's next block to take up, for the
// work that must not run while a block may still be heard the old way
// (clearing delay lines, re-tuning, loading a cabinet). The engine's setters
// and its blocks run on one thread at a time, so nothing here is atomic.
#pragma once

namespace flm {

class PendingRequest {
  public:
    void raise() { raised_ = true; }
    // True once for any number of raises since the last take.
    bool take() {
        const bool raised = raised_;
        raised_ = false;
        return raised;
    }
    bool raised() const { return raised_; }

  private:
    bool raised_ = false;
};

// A request that carries the last value asked for; every request raises it,
// so one that returns to the current value is still taken up.
template <class T>
class PendingValue {
  public:
    explicit PendingValue(T initial) : value_(initial) {}

    void request(T value) {
        value_ = value;
        request_.raise();
    }
    bool take() { return request_.take(); }
    // The last value asked for (the initial one before any request).
    const T& value() const { return value_; }

  private:
    T value_;
    PendingRequest request_;
};

}  // namespace flm

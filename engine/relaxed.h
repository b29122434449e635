// A value that one thread writes and others read, with no ordering beyond
// the value itself: meter levels, parameter values, flags. Reads and writes
// look like those of the plain value.
#pragma once

#include <atomic>

namespace flm {

template <typename T>
class Relaxed {
  public:
    static_assert(std::atomic<T>::is_always_lock_free, "the audio path takes no locks");

    constexpr Relaxed() noexcept : value_(T()) {}
    constexpr explicit Relaxed(T v) noexcept : value_(v) {}
    Relaxed(const Relaxed& other) noexcept : value_(other.load()) {}
    Relaxed& operator=(const Relaxed& other) noexcept {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T v) noexcept {
        store(v);
        return *this;
    }

    operator T() const noexcept { return load(); }  // NOLINT: reads like a plain value
    T load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }

  private:
    std::atomic<T> value_;
};

}  // namespace flm

// Indices 0..63 marked as changed by any thread and taken, all at once, by the
// one thread that acts on them: a parameter change handed to the audio thread
// at block start, or to the window thread at idle. No mark is lost, however
// many threads mark at once.
#pragma once

#include <atomic>
#include <cstdint>

namespace flm {

class ChangedIndices {
  public:
    static constexpr int kCapacity = 64;

    // Marks index (0..kCapacity - 1); what the marking thread wrote before
    // is seen by the thread that takes the mark.
    void mark(int index) noexcept {
        bits_.fetch_or(std::uint64_t{1} << index, std::memory_order_release);
    }
    // Drops every mark.
    void clear() noexcept { bits_.store(0, std::memory_order_relaxed); }
    // Takes every mark and calls act(index) for each, lowest index first.
    template <typename Act>
    void takeEach(Act&& act) {
        std::uint64_t taken = bits_.exchange(0, std::memory_order_acquire);
        for (int index = 0; taken != 0; ++index, taken >>= 1) {
            if ((taken & 1u) != 0) {
                act(index);
            }
        }
    }

  private:
    std::atomic<std::uint64_t> bits_{0};
};

}  // namespace flm

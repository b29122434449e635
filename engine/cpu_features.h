// Run-time choice of the wider vector kernels.
//
// The engine is built for baseline x86-64 (SSE2). A kernel that gives the
// same bits with wider registers is compiled on its own with
// __attribute__((target("avx2"))) (never "fma": a fused multiply-add rounds
// once where the baseline rounds twice) and called only when avx2Enabled()
// says so. The baseline kernel stays the reference: tests and benchmarks
// force it with setBaselineKernelsForced(true) or by starting the process
// with FLM_BASELINE_KERNELS=1 in the environment, and compare.
//
// The answer is worked out once (the first call reads the processor's
// feature bits and the environment, no system call) and then costs one
// relaxed load, so a kernel may ask at every block.
#pragma once

#include <atomic>
#include <cstdlib>

namespace flm {

// Whether this processor can run the AVX2 kernels, whatever is forced. The
// library's feature bits count AVX2 only where the system saves the wide
// registers.
inline bool cpuHasAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

namespace cpu_detail {

enum : int { kUnknown = -1, kBaseline = 0, kAvx2 = 1 };

// What the processor and the environment allow; kUnknown until first asked.
inline std::atomic<int>& detected() {
    static std::atomic<int> level{kUnknown};
    return level;
}

// Set by setBaselineKernelsForced; read at every selection.
inline std::atomic<bool>& forced() {
    static std::atomic<bool> baseline{false};
    return baseline;
}

inline int detect() {
    const char* env = std::getenv("FLM_BASELINE_KERNELS");
    const bool baselineAsked =
        env != nullptr && env[0] != '\0' && !(env[0] == '0' && env[1] == '\0');
    return cpuHasAvx2() && !baselineAsked ? kAvx2 : kBaseline;
}

}  // namespace cpu_detail

// Whether kernels should take their AVX2 form now.
inline bool avx2Enabled() {
    if (cpu_detail::forced().load(std::memory_order_relaxed)) {
        return false;
    }
    int level = cpu_detail::detected().load(std::memory_order_relaxed);
    if (level == cpu_detail::kUnknown) {
        // Two threads asking at once work out the same answer.
        level = cpu_detail::detect();
        cpu_detail::detected().store(level, std::memory_order_relaxed);
    }
    return level == cpu_detail::kAvx2;
}

// true: every kernel takes its baseline (SSE2) form until set back to false.
inline void setBaselineKernelsForced(bool baseline) {
    cpu_detail::forced().store(baseline, std::memory_order_relaxed);
}

// Forces the baseline kernels (or lets the wider ones run again) for its
// lifetime, then puts back what was in force before.
class ScopedBaselineKernels {
  public:
    explicit ScopedBaselineKernels(bool baseline = true)
        : before_(cpu_detail::forced().load(std::memory_order_relaxed)) {
        setBaselineKernelsForced(baseline);
    }
    ~ScopedBaselineKernels() { setBaselineKernelsForced(before_); }
    ScopedBaselineKernels(const ScopedBaselineKernels&) = delete;
    ScopedBaselineKernels& operator=(const ScopedBaselineKernels&) = delete;

  private:
    bool before_;
};

}  // namespace flm

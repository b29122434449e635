#include "engine/fft_real.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace flm {

namespace {

constexpr int kLengthCount = 12;  // 2, 4, ... 4096

// FFTW picks SIMD codelets by what the processor offers, and their rounding
// differs from the scalar ones; the cabinet's output must not depend on the
// machine, so the plans use the scalar codelets everywhere. ESTIMATE keeps the
// planner's choice free of timing measurements.
constexpr unsigned kPlanFlags = FFTW_ESTIMATE | FFTW_NO_SIMD;

int lengthIndex(int n) {
    int index = 0;
    for (int m = kRealFftMinLength; m < n; m *= 2) {
        ++index;
    }
    return index;
}

}  // namespace

struct RealFftPlans {
    fftw_plan forward[kLengthCount] = {};
    fftw_plan inverse[kLengthCount] = {};
};

bool realFftLengthSupported(int n) {
    return n >= kRealFftMinLength && n <= kRealFftMaxLength && (n & (n - 1)) == 0;
}

const RealFftPlans& prepareRealFftPlans(int longest) {
    // The planner shares global state; anything else in this process that plans
    // must take the same lock.
    static std::mutex planLock;
    static RealFftPlans* plans = new RealFftPlans;
    static int planned = 0;
    const int wanted =
        lengthIndex(std::min(std::max(longest, kRealFftMinLength), kRealFftMaxLength)) + 1;
    std::lock_guard<std::mutex> guard(planLock);
    if (planned < wanted) {
        // Planned out of place on arrays with FFTW's own alignment; executions
        // use arrays aligned alike.
        double* real = fftw_alloc_real(kRealFftMaxLength);
        fftw_complex* spectrum = fftw_alloc_complex(kRealFftMaxLength / 2 + 1);
        for (int i = planned; i < wanted; ++i) {
            const int n = kRealFftMinLength << i;
            plans->forward[i] = fftw_plan_dft_r2c_1d(n, real, spectrum, kPlanFlags);
            plans->inverse[i] = fftw_plan_dft_c2r_1d(n, spectrum, real, kPlanFlags);
        }
        fftw_free(spectrum);
        fftw_free(real);
        planned = wanted;
    }
    return *plans;
}

namespace {

// The longest offered length not above `longest`.
int offeredLength(int longest) {
    int n = kRealFftMinLength;
    while (n < kRealFftMaxLength && 2 * n <= longest) {
        n *= 2;
    }
    return n;
}

}  // namespace

RealFft::RealFft(int longest)
    : longest_(offeredLength(longest)),
      plans_(&prepareRealFftPlans(longest_)),
      real_(),
      complex_() {}

namespace {

// The plans were made on arrays with FFTW's own alignment; with the scalar
// codelets any array would do, but arrays aligned alike keep every plan valid
// for the library's new-array execution on any build of it.
bool planAligned(const void* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
}

}  // namespace

void RealFft::spectrum(const double* in, double* spectrum, int n) {
    if (!offers(n)) {
        return;
    }
    // A real-to-complex execution out of place leaves its input alone.
    auto* source = const_cast<double*>(in);
    if (!planAligned(in)) {
        std::copy(in, in + n, real_);
        source = real_;
    }
    const fftw_plan plan = plans_->forward[lengthIndex(n)];
    if (planAligned(spectrum)) {
        fftw_execute_dft_r2c(plan, source, reinterpret_cast<fftw_complex*>(spectrum));
        return;
    }
    fftw_execute_dft_r2c(plan, source, reinterpret_cast<fftw_complex*>(complex_));
    std::copy(complex_, complex_ + n + 2, spectrum);
}

void RealFft::sequence(double* spectrum, double* out, int n) {
    if (!offers(n)) {
        return;
    }
    spectrum[1] = 0.0;
    spectrum[n + 1] = 0.0;
    double* source = spectrum;
    if (!planAligned(spectrum)) {
        std::copy(spectrum, spectrum + n + 2, complex_);
        source = complex_;
    }
    const fftw_plan plan = plans_->inverse[lengthIndex(n)];
    if (planAligned(out)) {
        fftw_execute_dft_c2r(plan, reinterpret_cast<fftw_complex*>(source), out);
        return;
    }
    fftw_execute_dft_c2r(plan, reinterpret_cast<fftw_complex*>(source), real_);
    std::copy(real_, real_ + n, out);
}

void RealFft::forward(double* a, int n) {
    if (!offers(n)) {
        return;
    }
    spectrum(a, complex_, n);
    // FFTW's kernel is exp(-i...), so its imaginary parts are -I(k).
    const int half = n / 2;
    a[0] = complex_[0];
    a[1] = complex_[2 * half];
    for (int k = 1; k < half; ++k) {
        a[2 * k] = complex_[2 * k];
        a[2 * k + 1] = -complex_[2 * k + 1];
    }
}

void RealFft::inverse(double* a, int n) {
    if (!offers(n)) {
        return;
    }
    const int half = n / 2;
    complex_[0] = a[0];
    complex_[2 * half] = a[1];
    for (int k = 1; k < half; ++k) {
        complex_[2 * k] = a[2 * k];
        complex_[2 * k + 1] = -a[2 * k + 1];
    }
    sequence(complex_, real_, n);
    // FFTW returns n times the sequence; the convolver's stored spectra expect n/2.
    for (int j = 0; j < n; ++j) {
        a[j] = 0.5 * real_[j];
    }
}

}  // namespace flm

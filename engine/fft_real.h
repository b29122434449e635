// In-place real transform for the convolver, in the packed layout it works
// in: a[0] = R(0), a[1] = R(n/2), a[2k] = R(k), a[2k+1] = I(k) for 0 < k < n/2,
// with R(k) = sum a(j) cos(2 pi j k / n) and I(k) = sum a(j) sin(2 pi j k / n).
// The inverse of such a spectrum returns n/2 times the sequence.
#pragma once

namespace flm {

struct RealFftPlans;

// Shortest and longest transform lengths offered (powers of two between).
constexpr int kRealFftMinLength = 2;
constexpr int kRealFftMaxLength = 4096;

// True for a power of two within the offered lengths.
bool realFftLengthSupported(int n);

// Makes the plans of every offered length up to `longest`, once per process.
// Planning is not thread-safe, so this is serialised; every RealFft calls it
// when built, so no plan is ever made while blocks run. The lengths are
// always planned shortest first, so each plan follows the same ones whatever
// the longest lengths asked for, and comes out the same.
const RealFftPlans& prepareRealFftPlans(int longest = kRealFftMaxLength);

// One transformer with its own scratch storage; execution allocates nothing,
// takes no locks and may run on several transformers at once.
class RealFft {
  public:
    // Offers the lengths up to `longest` (all of them by default); planning
    // the long ones is most of the cost of building the first transformer.
    explicit RealFft(int longest = kRealFftMaxLength);

    // The longest length this transformer offers.
    int longest() const { return longest_; }

    // Packed spectrum of the n real values in a, in place. Unsupported lengths
    // (and those above longest()) leave a untouched.
    void forward(double* a, int n);
    // n/2 times the sequence whose packed spectrum is in a, in place.
    void inverse(double* a, int n);

    // The transforms without the packing, for callers that keep their
    // spectra in the transform library's own layout: n/2 + 1 bins, bin k at
    // spectrum[2k] = R(k) and spectrum[2k + 1] = -I(k). The arrays must not
    // overlap; 16-byte aligned ones are used as they are, others go through
    // the scratch storage. Unsupported lengths write nothing.
    //
    // The bins of the n real values in `in`, which stay as they are.
    void spectrum(const double* in, double* spectrum, int n);
    // n times the sequence with the bins in `spectrum` (the imaginary parts
    // of bins 0 and n/2 read as 0), which are overwritten as scratch.
    void sequence(double* spectrum, double* out, int n);

  private:
    bool offers(int n) const { return realFftLengthSupported(n) && n <= longest_; }

    int longest_;
    const RealFftPlans* plans_;
    alignas(64) double real_[kRealFftMaxLength];
    alignas(64) double complex_[kRealFftMaxLength + 2];
};

}  // namespace flm

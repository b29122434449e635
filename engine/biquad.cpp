#include "engine/biquad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/denormal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define FLM_BIQUAD_AVX2 1
#endif

#include "engine/cpu_features.h"

namespace flm {

namespace {

// Intermediate terms shared by the designs.
struct Terms {
    double c;      // cos w, w = 2 pi f / fs
    double alpha;  // sin(w) / (2 Q)
    double g;      // linear gain 10^(dB/20)
    double A;      // 10^(dB/40), for the peaking and shelving types
    double r;      // 2 sqrt(A) alpha
    double t;      // tan(w/2), first-order types only
    double u;      // 1 / t
};

// H(s) = g.
BiquadRawCoefficients gainDesign(const Terms& k) {
    return {k.g, 0.0, 0.0, 1.0, 0.0, 0.0};
}

// H(s) = g / (1 + s), s normalised to the prewarped corner.
BiquadRawCoefficients lowPass1(const Terms& k) {
    return {k.g, k.g, 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = g s / (1 + s).
BiquadRawCoefficients highPass1(const Terms& k) {
    return {k.g, -k.g, 0.0, k.t + 1.0, k.t - 1.0, 0.0};
}

// H(s) = (g + s) / (1 + s): g at 0 Hz, 1 at fs/2.
BiquadRawCoefficients lowShelf1(const Terms& k) {
    return {k.u + k.g, k.g - k.u, 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = (1 + g s) / (1 + s): 1 at 0 Hz, g at fs/2.
BiquadRawCoefficients highShelf1(const Terms& k) {
    return {k.g * k.u + 1.0, 1.0 - k.g * k.u, 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = g (1 - s) / (1 + s).
BiquadRawCoefficients allPass1(const Terms& k) {
    return {k.g * (1.0 - k.u), k.g * (1.0 + k.u), 0.0, 1.0 + k.u, 1.0 - k.u, 0.0};
}

// H(s) = g / (s^2 + s/Q + 1).
BiquadRawCoefficients lowPass2(const Terms& k) {
    return {k.g * (1.0 - k.c) / 2.0, k.g * (1.0 - k.c), k.g * (1.0 - k.c) / 2.0,
            1.0 + k.alpha,           -2.0 * k.c,        1.0 - k.alpha};
}

// H(s) = g s^2 / (s^2 + s/Q + 1).
BiquadRawCoefficients highPass2(const Terms& k) {
    return {k.g * (1.0 + k.c) / 2.0, -k.g * (1.0 + k.c), k.g * (1.0 + k.c) / 2.0,
            1.0 + k.alpha,           -2.0 * k.c,         1.0 - k.alpha};
}

// H(s) = g (s/Q) / (s^2 + s/Q + 1): 0 dB peak at the centre.
BiquadRawCoefficients bandPass2(const Terms& k) {
    return {k.g * k.alpha, 0.0, -k.g * k.alpha, 1.0 + k.alpha, -2.0 * k.c, 1.0 - k.alpha};
}

// H(s) = g (s^2 + 1) / (s^2 + s/Q + 1).
BiquadRawCoefficients notch2(const Terms& k) {
    return {k.g, -2.0 * k.g * k.c, k.g, 1.0 + k.alpha, -2.0 * k.c, 1.0 - k.alpha};
}

// H(s) = (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1): gain A^2 at the centre.
BiquadRawCoefficients peaking2(const Terms& k) {
    return {1.0 + k.alpha * k.A, -2.0 * k.c, 1.0 - k.alpha * k.A,
            1.0 + k.alpha / k.A, -2.0 * k.c, 1.0 - k.alpha / k.A};
}

// H(s) = A (s^2 + s sqrt(A)/Q + A) / (A s^2 + s sqrt(A)/Q + 1): A^2 below the corner.
BiquadRawCoefficients lowShelf2(const Terms& k) {
    const double A = k.A;
    const double c = k.c;
    return {A * ((A + 1.0) - (A - 1.0) * c + k.r), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
            A * ((A + 1.0) - (A - 1.0) * c - k.r), (A + 1.0) + (A - 1.0) * c + k.r,
            -2.0 * ((A - 1.0) + (A + 1.0) * c),    (A + 1.0) + (A - 1.0) * c - k.r};
}

// H(s) = A (A s^2 + s sqrt(A)/Q + 1) / (s^2 + s sqrt(A)/Q + A): A^2 above the corner.
BiquadRawCoefficients highShelf2(const Terms& k) {
    const double A = k.A;
    const double c = k.c;
    return {A * ((A + 1.0) + (A - 1.0) * c + k.r), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
            A * ((A + 1.0) + (A - 1.0) * c - k.r), (A + 1.0) - (A - 1.0) * c + k.r,
            2.0 * ((A - 1.0) - (A + 1.0) * c),     (A + 1.0) - (A - 1.0) * c - k.r};
}

// H(s) = g (s^2 - s/Q + 1) / (s^2 + s/Q + 1).
BiquadRawCoefficients allPass2(const Terms& k) {
    return {k.g * (1.0 - k.alpha), -2.0 * k.g * k.c, k.g * (1.0 + k.alpha),
            1.0 + k.alpha,         -2.0 * k.c,       1.0 - k.alpha};
}

using RawDesign = BiquadRawCoefficients (*)(const Terms&);

const RawDesign kDesigns[kBiquadTypeCount] = {
    gainDesign, lowPass1,  highPass1, lowShelf1, highShelf1, allPass1,   lowPass2,
    highPass2,  bandPass2, notch2,    peaking2,  lowShelf2,  highShelf2, allPass2};

// A set whose only term is b0 x: the zero terms add signed zeros, which leave
// b0 x as it is for finite input and whose sign the guard drops for a zero.
bool gainOnly(const BiquadCoefficients& c) {
    return c.b1 == 0.0 && c.b2 == 0.0 && c.na1 == 0.0 && c.na2 == 0.0;
}

void gainRun(BiquadSet& s, double* block, int n) {
    const double b0 = s.c.b0;
    if (n >= 1) {
        s.x2 = n >= 2 ? block[n - 2] : s.x1;
        s.x1 = block[n - 1];
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128d g = _mm_set1_pd(b0);
    const __m128d guard = _mm_set1_pd(1e-10);
    for (; i + 2 <= n; i += 2) {
        const __m128d y = _mm_mul_pd(g, _mm_loadu_pd(block + i));
        _mm_storeu_pd(block + i, _mm_sub_pd(_mm_add_pd(y, guard), guard));
    }
#endif
    for (; i < n; ++i) {
        block[i] = denormalGuard(b0 * block[i]);
    }
    if (n >= 1) {
        s.y2 = n >= 2 ? block[n - 2] : s.y1;
        s.y1 = block[n - 1];
    }
}

// The steady path keeps state and coefficients in locals so the loop is one
// five-term sum per sample.
void biquadRun(BiquadSet& s, double* block, int n) {
    if (gainOnly(s.c)) {
        gainRun(s, block, n);
        return;
    }
    const BiquadCoefficients c = s.c;
    double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    for (int i = 0; i < n; ++i) {
        const double x = block[i];
        double y = c.na1 * y1 + c.na2 * y2 + c.b0 * x + c.b1 * x1 + c.b2 * x2;
        y = denormalGuard(y);
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = x;
        block[i] = y;
    }
    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
}

}  // namespace

BiquadRawCoefficients designBiquadRaw(int type, double frequency, double q, double gainDb,
                                      double sampleRate) {
    if (type < 0 || type >= kBiquadTypeCount) {
        return {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    }
    const double pi = std::acos(-1.0);
    const double w = 2.0 * pi * frequency / sampleRate;
    Terms k{};
    k.c = std::cos(w);
    k.alpha = std::sin(w) * 0.5 / q;
    k.g = std::pow(10.0, 0.05 * gainDb);
    k.A = std::pow(10.0, 0.025 * gainDb);
    k.r = 2.0 * std::sqrt(k.A) * k.alpha;
    if (type >= kBiquadLowPass1 && type <= kBiquadAllPass1) {
        k.t = std::tan(w / 2.0);
        k.u = 1.0 / k.t;
    }
    return kDesigns[type](k);
}

BiquadCoefficients normaliseBiquad(const BiquadRawCoefficients& raw) {
    const double k = 1.0 / raw.a0;
    return {denormalGuard(raw.b0 * k), denormalGuard(raw.b1 * k), denormalGuard(raw.b2 * k),
            denormalGuard(-raw.a1 * k), denormalGuard(-raw.a2 * k)};
}

BiquadCoefficients designBiquad(int type, double frequency, double q, double gainDb,
                                double sampleRate) {
    return normaliseBiquad(designBiquadRaw(type, frequency, q, gainDb, sampleRate));
}

Biquad::Biquad() : sets_(31.0 / 30.0, 0.03) {
    setSampleRate(44100.0);
    sets_.designBoth([this](BiquadSet& s) { design(s); });
}

void Biquad::design(BiquadSet& s) const {
    s.c = designBiquad(type_, frequency_, q_, gainDb_, sampleRate_);
    s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
}

void Biquad::setParameter(unsigned index, double x) {
    switch (index) {
        case kOn:
            base_.setEnabled(x >= 0.5 ? 1.0 : 0.0);
            break;
        case kType: {
            // Range-check before converting, so no value can overflow the int.
            const double rounded = std::floor(x + 0.5);
            if (!(rounded >= 0.0 && rounded < kBiquadTypeCount)) {
                return;
            }
            const int t = static_cast<int>(rounded);
            if (t != type_) {
                type_ = t;
                sets_.markDirty();
            }
            break;
        }
        case kFrequency:
            if (takeChange(frequency_, x, x > 0.0 && x < sampleRate_ / 2.0)) {
                sets_.markDirty();
            }
            break;
        case kQ:
            if (takeChange(q_, x, x > 0.0)) {
                sets_.markDirty();
            }
            break;
        case kGainDb:
            if (takeChange(gainDb_, x, true)) {
                sets_.markDirty();
            }
            break;
        default:
            break;
    }
}

void Biquad::setAllParameters(bool on, int type, double frequency, double q, double gainDb) {
    setParameter(kOn, on ? 1.0 : 0.0);
    setParameter(kType, static_cast<double>(type));
    setParameter(kFrequency, frequency);
    setParameter(kQ, q);
    setParameter(kGainDb, gainDb);
}

void Biquad::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    if (frequency_ >= fs / 2.0) {
        frequency_ = 0.499 * fs;
    }
    base_.setSampleRate(fs);
    sets_.markDirty();
    sets_.setSampleRate(fs);
}

void Biquad::process(double* block, int count) {
    if (!base_.active()) {
        return;
    }
    base_.saveDryForFade(block, count);
    sets_.begin([this](BiquadSet& s) { design(s); });
    sets_.process(block, count, biquadRun, biquadStep);
    base_.crossfade(block, count);
}

bool Biquad::reserve(int n) {
    return base_.reserve(n);
}

void Biquad::clearState() {
    for (int k = 0; k < 2; ++k) {
        BiquadSet& s = sets_.set(k);
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
    }
    base_.clearState();
}

bool Biquad::steady() const {
    return base_.active() && base_.enabled() && !base_.ramping() && !sets_.dirty() &&
           !sets_.crossfading();
}

namespace {

constexpr int kMaxLanes = 16;

// A lane's set copied into one record with its buffer and lag, so a pass
// keeps them side by side.
struct LaneState : BiquadSet {
    double* buffer;
    int lag;
};

inline void laneTick(LaneState& s, int i) {
    s.buffer[i] = biquadStep(s, s.buffer[i]);
}

// Clock t runs lane k on sample t - lag; in the middle every lane has a
// sample. N is known here so that the lanes unroll and their states can
// live in registers.
template <int N>
void runLanes(LaneState* lanes, int count) {
    LaneState st[static_cast<std::size_t>(N)];
    int maxLag = 0;
    for (int k = 0; k < N; ++k) {
        st[k] = lanes[k];
        maxLag = std::max(maxLag, st[k].lag);
    }
    const int end = count + maxLag;
    for (int t = 0; t < std::min(maxLag, count); ++t) {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k) {
            const int i = t - st[k].lag;
            if (i >= 0) {
                laneTick(st[k], i);
            }
        }
    }
    for (int t = maxLag; t < count; ++t) {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k) {
            laneTick(st[k], t - st[k].lag);
        }
    }
    for (int t = count; t < end; ++t) {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k) {
            const int i = t - st[k].lag;
            if (i >= 0 && i < count) {
                laneTick(st[k], i);
            }
        }
    }
    for (int k = 0; k < N; ++k) {
        lanes[k] = st[k];
    }
}

#if defined(__SSE2__)
// A silent lane: zero coefficients, never written out.
inline LaneState silentLane(double* buffer) {
    return LaneState{{{0.0, 0.0, 0.0, 0.0, 0.0}, 0.0, 0.0, 0.0, 0.0}, buffer, 0};
}

// The first clocks of a chain on one buffer whose stage k lags st[k].lag
// (rising), up to the clock at which its last stage starts: each stage
// reads what the one before wrote into the buffer.
void laggedHead(LaneState* st, int n) {
    for (int t = 0; t < st[n - 1].lag; ++t) {
        for (int k = 0; k < n; ++k) {
            const int i = t - st[k].lag;
            if (i >= 0) {
                laneTick(st[k], i);
            }
        }
    }
}

// The last clocks of such a chain after a vector pass that ended at clock
// count - 1, once the states are back in st: what each stage has output and
// its successor not yet taken (one sample, or two where the lag grows by
// two) goes through the buffer.
void laggedTail(LaneState* st, int n, int count) {
    double* buffer = st[0].buffer;
    for (int k = 1; k < n; ++k) {
        buffer[count - 1 - st[k - 1].lag] = st[k - 1].y1;
        if (st[k].lag - st[k - 1].lag == 2) {
            buffer[count - 2 - st[k - 1].lag] = st[k - 1].y2;
        }
    }
    const int maxLag = st[n - 1].lag;
    for (int t = count; t < count + maxLag; ++t) {
        for (int k = 0; k < n; ++k) {
            const int i = t - st[k].lag;
            if (i >= 0 && i < count) {
                laneTick(st[k], i);
            }
        }
    }
}

// One chain of n stages on one buffer, stage k lagging k samples, with
// count >= n: the scalar lanes run the first and last n - 1 clocks, and in
// between the stages run in pairs of vector lanes (stage 2p in lane 0, 2p + 1
// in lane 1) whose values pass from stage to stage in registers. An odd
// chain gets a silent last lane with zero coefficients, never written out.
template <int P>
void runChain(LaneState* lanes, int n, int count) {
    double* buffer = lanes[0].buffer;
    LaneState st[static_cast<std::size_t>(2 * P)];
    for (int k = 0; k < 2 * P; ++k) {
        st[k] = k < n ? lanes[k] : silentLane(buffer);
        st[k].lag = k;
    }
    laggedHead(st, n);
    constexpr std::size_t kP = static_cast<std::size_t>(P);
    __m128d b0[kP], b1[kP], b2[kP], na1[kP], na2[kP], x1[kP], x2[kP], y1[kP], y2[kP];
    for (int p = 0; p < P; ++p) {
        const LaneState& e = st[2 * p];
        const LaneState& o = st[2 * p + 1];
        b0[p] = _mm_set_pd(o.c.b0, e.c.b0);
        b1[p] = _mm_set_pd(o.c.b1, e.c.b1);
        b2[p] = _mm_set_pd(o.c.b2, e.c.b2);
        na1[p] = _mm_set_pd(o.c.na1, e.c.na1);
        na2[p] = _mm_set_pd(o.c.na2, e.c.na2);
        x1[p] = _mm_set_pd(o.x1, e.x1);
        x2[p] = _mm_set_pd(o.x2, e.x2);
        y1[p] = _mm_set_pd(o.y1, e.y1);
        y2[p] = _mm_set_pd(o.y2, e.y2);
    }
    const __m128d guard = _mm_set1_pd(1e-10);
    const int last = n - 1;
    for (int t = n - 1; t < count; ++t) {
        // Inputs: stage 0 reads the buffer, stage k the output of stage k - 1
        // one clock ago; all are taken before any output of this clock.
        __m128d x[static_cast<std::size_t>(P)];
        x[0] = _mm_shuffle_pd(_mm_load1_pd(buffer + t), y1[0], 1);
#pragma GCC unroll 8
        for (int p = 1; p < P; ++p) {
            x[p] = _mm_shuffle_pd(y1[p - 1], y1[p], 1);
        }
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p) {
            __m128d y = _mm_add_pd(_mm_mul_pd(na1[p], y1[p]), _mm_mul_pd(na2[p], y2[p]));
            y = _mm_add_pd(y, _mm_mul_pd(b0[p], x[p]));
            y = _mm_add_pd(y, _mm_mul_pd(b1[p], x1[p]));
            y = _mm_add_pd(y, _mm_mul_pd(b2[p], x2[p]));
            y = _mm_sub_pd(_mm_add_pd(y, guard), guard);
            y2[p] = y1[p];
            y1[p] = y;
            x2[p] = x1[p];
            x1[p] = x[p];
        }
        double out[2];
        _mm_storeu_pd(out, y1[last / 2]);
        buffer[t - last] = out[last % 2];
    }
    // Each pair's lanes back into the two stages' states.
    const auto unpack = [&st](const __m128d* state, double BiquadSet::*field) {
        for (int p = 0; p < P; ++p) {
            double v[2];
            _mm_storeu_pd(v, state[p]);
            st[2 * p].*field = v[0];
            st[2 * p + 1].*field = v[1];
        }
    };
    unpack(x1, &BiquadSet::x1);
    unpack(x2, &BiquadSet::x2);
    unpack(y1, &BiquadSet::y1);
    unpack(y2, &BiquadSet::y2);
    laggedTail(st, n, count);
    for (int k = 0; k < n; ++k) {
        lanes[k] = st[k];
    }
}

// A chain the vector lanes can take: one buffer, stage k lagging k, and a
// block at least as long as the chain.
bool vectorChain(const LaneState* lanes, int n, int count) {
    if (n < 3 || count < n) {
        return false;
    }
    for (int k = 0; k < n; ++k) {
        if (lanes[k].buffer != lanes[0].buffer || lanes[k].lag != k) {
            return false;
        }
    }
    return true;
}

#if defined(FLM_BIQUAD_AVX2)
// Shorter chains wait on each sample's recursion whatever the register
// width; from this length on, four lanes to a register pay.
constexpr int kAvx2ChainFrom = 5;
// Two single filters side by side already overlap as well as they can.
constexpr int kAvx2TwoChainsFrom = 2;

// Two chains of equal length on two buffers, the first listed whole before
// the second, each with lags 0, 1, ... and a block at least as long.
bool twoChains(const LaneState* lanes, int n, int count) {
    const int m = n / 2;
    if (n % 2 != 0 || m < kAvx2TwoChainsFrom || count < m || lanes[0].buffer == lanes[m].buffer) {
        return false;
    }
    for (int k = 0; k < m; ++k) {
        if (lanes[k].buffer != lanes[0].buffer || lanes[m + k].buffer != lanes[m].buffer ||
            lanes[k].lag != k || lanes[m + k].lag != k) {
            return false;
        }
    }
    return true;
}
#endif

template <int... P>
void runChainOf(int n, LaneState* lanes, int count, std::integer_sequence<int, P...>) {
    using Run = void (*)(LaneState*, int, int);
    static constexpr Run kRuns[] = {runChain<P + 1>...};
    kRuns[(n + 1) / 2 - 1](lanes, n, count);
}

#if defined(FLM_BIQUAD_AVX2)
// The AVX2 forms run the very operations of runChain, lane for lane and in
// the same order, four lanes to a register instead of two. A register holds
// two pairs: its low half a pair of group 0, its high half the pair at the
// same place in group 1, so that handing values on from stage to stage stays
// inside each half (one in-lane shuffle) except at the head of group 1.

// Lanes 4p + e of the vector arrays: pair p of group e / 2, member e % 2.
inline int groupLane(int p, int e, int groupSize) {
    return (e / 2) * groupSize + 2 * p + e % 2;
}

// Packs the states of the 4P lanes into P registers per field.
template <int P>
__attribute__((target("avx2"))) inline void packLanes(const LaneState* st, __m256d* b0, __m256d* b1,
                                                      __m256d* b2, __m256d* na1, __m256d* na2,
                                                      __m256d* x1, __m256d* x2, __m256d* y1,
                                                      __m256d* y2) {
    constexpr int kGroup = 2 * P;
    for (int p = 0; p < P; ++p) {
        const LaneState& e0 = st[groupLane(p, 0, kGroup)];
        const LaneState& e1 = st[groupLane(p, 1, kGroup)];
        const LaneState& e2 = st[groupLane(p, 2, kGroup)];
        const LaneState& e3 = st[groupLane(p, 3, kGroup)];
        b0[p] = _mm256_set_pd(e3.c.b0, e2.c.b0, e1.c.b0, e0.c.b0);
        b1[p] = _mm256_set_pd(e3.c.b1, e2.c.b1, e1.c.b1, e0.c.b1);
        b2[p] = _mm256_set_pd(e3.c.b2, e2.c.b2, e1.c.b2, e0.c.b2);
        na1[p] = _mm256_set_pd(e3.c.na1, e2.c.na1, e1.c.na1, e0.c.na1);
        na2[p] = _mm256_set_pd(e3.c.na2, e2.c.na2, e1.c.na2, e0.c.na2);
        x1[p] = _mm256_set_pd(e3.x1, e2.x1, e1.x1, e0.x1);
        x2[p] = _mm256_set_pd(e3.x2, e2.x2, e1.x2, e0.x2);
        y1[p] = _mm256_set_pd(e3.y1, e2.y1, e1.y1, e0.y1);
        y2[p] = _mm256_set_pd(e3.y2, e2.y2, e1.y2, e0.y2);
    }
}

template <int P>
__attribute__((target("avx2"))) inline void unpackField(LaneState* st, const __m256d* v,
                                                        double BiquadSet::*field) {
    constexpr int kGroup = 2 * P;
    for (int p = 0; p < P; ++p) {
        double e[4];
        _mm256_storeu_pd(e, v[p]);
        for (int k = 0; k < 4; ++k) {
            st[groupLane(p, k, kGroup)].*field = e[k];
        }
    }
}

// Clocks first..end-1 of 4P lanes in two groups of 2P stages. Joined, group
// 1 continues group 0 (one chain of 4P stages on buffer[0], the last stage
// last = n - 1 of it, group 1 lagging one sample more than the stage count);
// otherwise each group is a chain of its own on its buffer, its last stage at
// group-local index last.
template <int P, bool kJoined, int kLast>
__attribute__((target("avx2"))) void runQuads(LaneState* st, double* const* buffers, int first,
                                              int end) {
    constexpr std::size_t kP = static_cast<std::size_t>(P);
    __m256d b0[kP], b1[kP], b2[kP], na1[kP], na2[kP], x1[kP], x2[kP], y1[kP], y2[kP];
    packLanes<P>(st, b0, b1, b2, na1, na2, x1, x2, y1, y2);
    const __m256d guard = _mm256_set1_pd(1e-10);
    double* in0 = buffers[0];
    double* in1 = buffers[1];
    // Where the last stage sits: register, and element within it.
    constexpr int kGroup = 2 * P;
    constexpr int kOutGroup = kJoined ? kLast / kGroup : 0;
    constexpr int kLocal = kJoined ? kLast % kGroup : kLast;
    constexpr int kReg = kLocal / 2;
    constexpr int kElem = 2 * kOutGroup + kLocal % 2;
    // The last stage's lag: joined, group 1 lags one clock more.
    constexpr int kOutLag = kJoined && kOutGroup == 1 ? kLast + 1 : kLast;
    for (int t = first; t < end; ++t) {
        // Every input is taken before any output of this clock.
        __m256d head;
        if (kJoined) {
            // Group 1 takes group 0's output of the clock before last, which is
            // ready at the start of the clock: moving it across the halves
            // then delays nothing.
            head = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load1_pd(in0 + t)),
                                        _mm256_castpd256_pd128(y2[P - 1]), 1);
        } else {
            head = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load1_pd(in0 + t)),
                                        _mm_load1_pd(in1 + t), 1);
        }
        __m256d x[kP];
        x[0] = _mm256_shuffle_pd(head, y1[0], 5);
#pragma GCC unroll 8
        for (int p = 1; p < P; ++p) {
            x[p] = _mm256_shuffle_pd(y1[p - 1], y1[p], 5);
        }
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p) {
            __m256d y = _mm256_add_pd(_mm256_mul_pd(na1[p], y1[p]), _mm256_mul_pd(na2[p], y2[p]));
            y = _mm256_add_pd(y, _mm256_mul_pd(b0[p], x[p]));
            y = _mm256_add_pd(y, _mm256_mul_pd(b1[p], x1[p]));
            y = _mm256_add_pd(y, _mm256_mul_pd(b2[p], x2[p]));
            y = _mm256_sub_pd(_mm256_add_pd(y, guard), guard);
            y2[p] = y1[p];
            y1[p] = y;
            x2[p] = x1[p];
            x1[p] = x[p];
        }
        const __m128d half = _mm256_extractf128_pd(y1[kReg], kElem / 2);
        if (kJoined) {
            if (kElem % 2 == 0) {
                _mm_storel_pd(in0 + t - kOutLag, half);
            } else {
                _mm_storeh_pd(in0 + t - kOutLag, half);
            }
        } else {
            const __m128d other = _mm256_extractf128_pd(y1[kReg], 1);
            if (kElem % 2 == 0) {
                _mm_storel_pd(in0 + t - kOutLag, half);
                _mm_storel_pd(in1 + t - kOutLag, other);
            } else {
                _mm_storeh_pd(in0 + t - kOutLag, half);
                _mm_storeh_pd(in1 + t - kOutLag, other);
            }
        }
    }
    unpackField<P>(st, x1, &BiquadSet::x1);
    unpackField<P>(st, x2, &BiquadSet::x2);
    unpackField<P>(st, y1, &BiquadSet::y1);
    unpackField<P>(st, y2, &BiquadSet::y2);
}

// runChain's result for one chain of N stages (3 <= N <= 16) on one buffer,
// count > N: group 0 takes stages 0 to 2P - 1 with lags 0 to 2P - 1, group 1
// the rest with lags one more than their index, padded with silent lanes.
template <int N>
void runChainAvx2(LaneState* lanes, int count) {
    constexpr int P = (N + 3) / 4;
    double* buffer = lanes[0].buffer;
    LaneState st[static_cast<std::size_t>(4 * P)];
    for (int k = 0; k < 4 * P; ++k) {
        st[k] = k < N ? lanes[k] : silentLane(buffer);
        st[k].lag = k < 2 * P ? k : k + 1;
    }
    laggedHead(st, N);
    double* const buffers[2] = {buffer, buffer};
    runQuads<P, true, N - 1>(st, buffers, st[N - 1].lag, count);
    laggedTail(st, N, count);
    for (int k = 0; k < N; ++k) {
        lanes[k] = st[k];
        lanes[k].lag = k;
    }
}

// Two chains of M stages (1 <= M <= 8) on two buffers, lanes 0 to M - 1 the
// first chain and M to 2M - 1 the second, stage k of each lagging k, count
// >= M: the same result as runLanes, the chains in the two halves.
template <int M>
void runTwoChainsAvx2(LaneState* lanes, int count) {
    constexpr int P = (M + 1) / 2;
    constexpr int kGroup = 2 * P;
    LaneState st[static_cast<std::size_t>(4 * P)];
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < kGroup; ++k) {
            st[g * kGroup + k] = k < M ? lanes[g * M + k] : silentLane(lanes[g * M].buffer);
        }
        laggedHead(st + g * kGroup, M);
    }
    double* const buffers[2] = {st[0].buffer, st[kGroup].buffer};
    runQuads<P, false, M - 1>(st, buffers, M - 1, count);
    for (int g = 0; g < 2; ++g) {
        laggedTail(st + g * kGroup, M, count);
        for (int k = 0; k < M; ++k) {
            lanes[g * M + k] = st[g * kGroup + k];
        }
    }
}

template <int... N>
void runChainAvx2Of(int n, LaneState* lanes, int count, std::integer_sequence<int, N...>) {
    using Run = void (*)(LaneState*, int);
    static constexpr Run kRuns[] = {runChainAvx2<N + 3>...};
    kRuns[n - 3](lanes, count);
}

template <int... M>
void runTwoChainsAvx2Of(int m, LaneState* lanes, int count, std::integer_sequence<int, M...>) {
    using Run = void (*)(LaneState*, int);
    static constexpr Run kRuns[] = {runTwoChainsAvx2<M + 1>...};
    kRuns[m - 1](lanes, count);
}
#endif  // FLM_BIQUAD_AVX2
#endif

template <int... N>
void runLanesOf(int n, LaneState* lanes, int count, std::integer_sequence<int, N...>) {
    using Run = void (*)(LaneState*, int);
    static constexpr Run kRuns[] = {runLanes<N + 1>...};
    kRuns[n - 1](lanes, count);
}

}  // namespace

void processBiquadLanes(const BiquadLane* lanes, int laneCount, int count) {
    bool together = laneCount <= kMaxLanes && count > 0;
    for (int k = 0; k < laneCount && together; ++k) {
        const Biquad& f = *lanes[k].filter;
        together = (f.steady() || !f.base_.active()) && lanes[k].lag >= 0;
    }
    if (!together) {
        for (int k = 0; k < laneCount; ++k) {
            lanes[k].filter->process(lanes[k].buffer, count);
        }
        return;
    }
    LaneState st[kMaxLanes];
    int n = 0;
    for (int k = 0; k < laneCount; ++k) {
        Biquad& f = *lanes[k].filter;
        if (!f.base_.active()) {
            continue;  // switched off and faded out: process() leaves the block alone
        }
        // process() would store the dry copy, growing its room for a longer
        // block; the room is kept growing at the same moments.
        f.reserve(count);
        const BiquadSet& set = f.sets_.current();
        st[n] = {set, lanes[k].buffer, lanes[k].lag};
        ++n;
    }
    if (n == 0) {
        return;
    }
    // Lanes left out shorten a chain: on each buffer the rising lags may
    // close up, as the lanes still run on it in list order.
    for (int k = 0; k < n; ++k) {
        int lag = 0;
        for (int j = 0; j < k; ++j) {
            lag += st[j].buffer == st[k].buffer ? 1 : 0;
        }
        st[k].lag = lag;
    }
    // A gain-only last stage needs no recursion: it runs after the rest of
    // its chain, over the whole block.
    LaneState* gainLast = nullptr;
#if defined(__SSE2__)
    if (n > 3 && gainOnly(st[n - 1].c) && vectorChain(st, n, count)) {
        gainLast = &st[n - 1];
        --n;
    }
#endif
    bool done = false;
#if defined(FLM_BIQUAD_AVX2)
    if (avx2Enabled()) {
        if (vectorChain(st, n, count) && n >= kAvx2ChainFrom && count > n) {
            runChainAvx2Of(n, st, count, std::make_integer_sequence<int, kMaxLanes - 2>());
            done = true;
        } else if (twoChains(st, n, count)) {
            runTwoChainsAvx2Of(n / 2, st, count, std::make_integer_sequence<int, kMaxLanes / 2>());
            done = true;
        }
    }
#endif
#if defined(__SSE2__)
    if (!done && vectorChain(st, n, count)) {
        runChainOf(n, st, count, std::make_integer_sequence<int, kMaxLanes / 2>());
        done = true;
    }
#endif
    if (!done) {
        runLanesOf(n, st, count, std::make_integer_sequence<int, kMaxLanes>());
    }
    if (gainLast != nullptr) {
        gainRun(*gainLast, gainLast->buffer, count);
    }
    for (int k = 0, j = 0; k < laneCount; ++k) {
        Biquad& f = *lanes[k].filter;
        if (!f.base_.active()) {
            continue;
        }
        BiquadSet& set = f.sets_.current();
        set.x1 = st[j].x1;
        set.x2 = st[j].x2;
        set.y1 = st[j].y1;
        set.y2 = st[j].y2;
        ++j;
    }
}

}  // namespace flm

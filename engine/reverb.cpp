#include "engine/reverb.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/denormal.h"
#include "engine/primes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define FLM_REVERB_AVX2 1
#endif

#include "engine/cpu_features.h"

namespace flm {

namespace {

// Delay lengths in samples at 44100 Hz; the left bank first, then the right.
constexpr int kCombLengths[16] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617,
                                  1129, 1213, 1301, 1381, 1447, 1511, 1579, 1637};
// Allpasses in series order, left chain then right chain.
constexpr int kAllpassLengths[8] = {556, 441, 341, 225, 577, 463, 367, 251};

constexpr double kReferenceRate = 44100.0;
constexpr double kDampingScale = 0.4;
constexpr double kAllpassGain = 0.5;

int scaledPrimeLength(double rate, int length) {
    return nearestPrime(rate * length / kReferenceRate);
}

}  // namespace

DelayLine::DelayLine() : buffer_(new double[1]()) {}

void DelayLine::setLength(int n) {
    // A line needs at least one slot to read and overwrite.
    n = std::max(n, 1);
    if (n > capacity_) {
        // Runs on the audio thread at a rate change, where no exception may
        // leave; without storage the line stays as long as it can.
        std::unique_ptr<double[]> fresh(new (std::nothrow) double[static_cast<std::size_t>(n)]);
        if (fresh != nullptr) {
            buffer_ = std::move(fresh);
            capacity_ = n;
        } else {
            n = capacity_;
        }
    }
    std::fill(buffer_.get(), buffer_.get() + n, 0.0);
    length_ = n;
    position_ = 0;
}

void DelayLine::clear() {
    std::fill(buffer_.get(), buffer_.get() + length_, 0.0);
    position_ = 0;
    lowpass_ = 0.0;
    lastOutput_ = 0.0;
}

void ReverbComb::init(double feedback, double damping, int length) {
    g_ = feedback;
    setDamping(damping);
    setLength(length);
}

void ReverbComb::setFeedback(double g) {
    g_ = g;
}

void ReverbComb::setDamping(double d) {
    d_ = d;
    oneMinusD_ = 1.0 - d;
}

double ReverbComb::process(double x) {
    const double out = buffer_[static_cast<std::size_t>(position_)];
    lowpass_ = denormalGuard(oneMinusD_ * out + d_ * lowpass_);
    buffer_[static_cast<std::size_t>(position_)] = lowpass_ * g_ + x;
    if (++position_ >= length_) {
        position_ = 0;
    }
    lastOutput_ = out;
    return out;
}

void ReverbAllpass::init(double g, int length) {
    g_ = g;
    setLength(length);
}

double ReverbAllpass::process(double x) {
    const double b = buffer_[static_cast<std::size_t>(position_)];
    buffer_[static_cast<std::size_t>(position_)] = denormalGuard(b * g_ + x);
    if (++position_ >= length_) {
        position_ = 0;
    }
    const double out = b - x;
    lastOutput_ = out;
    return out;
}

ReverbNetwork::ReverbNetwork() {
    for (int i = 0; i < 2 * kCombsPerBank; ++i) {
        combs_[i].init(decay_, damping_, kCombLengths[i]);
    }
    for (int i = 0; i < 2 * kAllpassesPerBank; ++i) {
        allpasses_[i].init(kAllpassGain, kAllpassLengths[i]);
    }
}

ReverbNetwork::~ReverbNetwork() = default;

void ReverbNetwork::setWet(double x) {
    wet_ = x;
    dry_ = 1.0 - x;
}

void ReverbNetwork::setWidth(double x) {
    direct_ = 0.5 * x + 0.5;
    cross_ = 1.0 - direct_;
}

void ReverbNetwork::setDecay(double x) {
    decay_ = x;
    for (ReverbComb& c : combs_) {
        c.setFeedback(x);
    }
}

void ReverbNetwork::setCombFeedback(double g) {
    for (ReverbComb& c : combs_) {
        c.setFeedback(g);
    }
}

void ReverbNetwork::setDamping(double x) {
    damping_ = kDampingScale * x;
    for (ReverbComb& c : combs_) {
        c.setDamping(damping_);
    }
}

void ReverbNetwork::setSampleRate(double rate) {
    if (!(rate > 0.0) || rate == sampleRate_) {
        return;
    }
    sampleRate_ = rate;
    for (int i = 0; i < 2 * kCombsPerBank; ++i) {
        combs_[i].init(0.0, 0.0, scaledPrimeLength(rate, kCombLengths[i]));
        // damping_ is stored already scaled, so the comb takes it as it is.
        combs_[i].setFeedback(decay_);
        combs_[i].setDamping(damping_);
    }
    for (int i = 0; i < 2 * kAllpassesPerBank; ++i) {
        allpasses_[i].init(kAllpassGain, scaledPrimeLength(rate, kAllpassLengths[i]));
    }
}

void ReverbNetwork::clear() {
    for (ReverbComb& c : combs_) {
        c.clear();
    }
    for (ReverbAllpass& a : allpasses_) {
        a.clear();
    }
}

void ReverbNetwork::processSample(double& left, double& right) {
    const double m = (left + right) * 0.5;
    double sumLeft = 0.0;
    double sumRight = 0.0;
    for (int i = 0; i < kCombsPerBank; ++i) {
        sumLeft += combs_[i].process(m);
    }
    for (int i = kCombsPerBank; i < 2 * kCombsPerBank; ++i) {
        sumRight += combs_[i].process(m);
    }
    for (int i = 0; i < kAllpassesPerBank; ++i) {
        sumLeft = allpasses_[i].process(sumLeft);
    }
    for (int i = kAllpassesPerBank; i < 2 * kAllpassesPerBank; ++i) {
        sumRight = allpasses_[i].process(sumRight);
    }
    const double inLeft = left;
    const double inRight = right;
    left = wet_ * (direct_ * sumLeft + cross_ * sumRight) + dry_ * inLeft;
    right = wet_ * (direct_ * sumRight + cross_ * sumLeft) + dry_ * inRight;
}

int ReverbNetwork::blockLimit() const {
    int shortest = combs_[0].length_;
    for (const ReverbComb& c : combs_) {
        shortest = std::min(shortest, c.length_);
    }
    for (const ReverbAllpass& a : allpasses_) {
        shortest = std::min(shortest, a.length_);
    }
    return shortest;
}

namespace {

// One comb's state, kept in locals for a stretch of samples.
struct CombRun {
    double* buffer;
    int length;
    int position;
    double g, d, oneMinusD, lowpass, lastOutput;
};

// The first samples of an allpass stretch of run samples (line and x
// both start at the stretch), as many as fill whole registers; returns
// how many it did. The rest go one at a time.
int allpassWide(double* line, double* x, int run, double g) {
    int k = 0;
#if defined(__SSE2__)
    const __m128d gv = _mm_set1_pd(g);
    const __m128d guard = _mm_set1_pd(1e-10);
    for (; k + 2 <= run; k += 2) {
        const __m128d b = _mm_loadu_pd(line + k);
        const __m128d in = _mm_loadu_pd(x + k);
        const __m128d fed = _mm_add_pd(_mm_mul_pd(b, gv), in);
        _mm_storeu_pd(line + k, _mm_sub_pd(_mm_add_pd(fed, guard), guard));
        _mm_storeu_pd(x + k, _mm_sub_pd(b, in));
    }
#endif
    return k;
}

#if defined(FLM_REVERB_AVX2)
// allpassWide four samples to a register.
__attribute__((target("avx2"))) int allpassWideAvx2(double* line, double* x, int run, double g) {
    int k = 0;
    const __m256d gv = _mm256_set1_pd(g);
    const __m256d guard = _mm256_set1_pd(1e-10);
    for (; k + 4 <= run; k += 4) {
        const __m256d b = _mm256_loadu_pd(line + k);
        const __m256d in = _mm256_loadu_pd(x + k);
        const __m256d fed = _mm256_add_pd(_mm256_mul_pd(b, gv), in);
        _mm256_storeu_pd(line + k, _mm256_sub_pd(_mm256_add_pd(fed, guard), guard));
        _mm256_storeu_pd(x + k, _mm256_sub_pd(b, in));
    }
    return k;
}
#endif

// One allpass over n samples in place, in stretches up to the line's end;
// no sample reads back what this call wrote, since n is at most the line's
// length.
template <int (*Wide)(double*, double*, int, double)>
void allpassRun(double* buffer, int length, int& position, double g, double& lastOutput, double* x,
                int n) {
    int i = 0;
    while (i < n) {
        const int run = std::min(n - i, length - position);
        double* line = buffer + position;
        for (int k = Wide(line, x + i, run, g); k < run; ++k) {
            const double b = line[k];
            line[k] = denormalGuard(b * g + x[i + k]);
            x[i + k] = b - x[i + k];
        }
        i += run;
        position += run;
        if (position >= length) {
            position = 0;
        }
    }
    if (n > 0) {
        lastOutput = x[n - 1];
    }
}

constexpr int kBankCombs = 8;
constexpr int kAllCombs = 2 * kBankCombs;

// One comb step, as ReverbComb::process takes it.
inline double combStep(CombRun& r, double m) {
    const double out = r.buffer[r.position];
    r.lowpass = denormalGuard(r.oneMinusD * out + r.d * r.lowpass);
    r.buffer[r.position] = r.lowpass * r.g + m;
    if (++r.position >= r.length) {
        r.position = 0;
    }
    r.lastOutput = out;
    return out;
}

// Samples first..end-1 of both banks, sample by sample as processSample runs
// them: the bank sums in comb order.
void combsScalar(CombRun* c, const double* inLeft, const double* inRight, double* outLeft,
                 double* outRight, int first, int end) {
    for (int i = first; i < end; ++i) {
        const double m = (inLeft[i] + inRight[i]) * 0.5;
        double sums[2] = {0.0, 0.0};
#pragma GCC unroll 16
        for (int k = 0; k < kAllCombs; ++k) {
            sums[k / kBankCombs] += combStep(c[k], m);
        }
        outLeft[i] = sums[0];
        outRight[i] = sums[1];
    }
}

#if defined(FLM_REVERB_AVX2)
// The combs in tiles of four combs by four samples. Within a stretch that no
// comb wraps in, each comb's four samples are one load and one store; the
// lowpass recursions run across the combs of a tile, one sample after the
// other, so the tile is turned round for them and back. Every value goes
// through the operations of combStep in its order, so the bits are the same.
__attribute__((target("avx2"))) inline void transpose4(__m256d& r0, __m256d& r1, __m256d& r2,
                                                       __m256d& r3) {
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
    const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
    const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Four combs of a stretch that none of them wraps in: their lines offset so
// that sample j of the stretch is line[k][j], their constants spread over
// registers, and their lowpass states (lane = comb).
struct CombQuad {
    double* line[4];
    __m256d oneMinusD[4];
    __m256d g[4];
    __m256d d;
    __m256d lowpass;
};

// Samples [j, j + 4) of the two quads of one bank, their sum in comb order;
// with kKeepLast also each comb's output of the last of these samples. The
// two quads' recursions are independent, so their steps are interleaved.
template <bool kKeepLast>
__attribute__((target("avx2"))) inline void bankTile(CombQuad* quads, const double* m, int j,
                                                     double* out, double* last) {
    const __m256d guard = _mm256_set1_pd(1e-10);
    __m256d a[2][4];
    __m256d sum = _mm256_setzero_pd();
#pragma GCC unroll 2
    for (int q = 0; q < 2; ++q) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m256d o = _mm256_loadu_pd(quads[q].line[k] + j);
            sum = _mm256_add_pd(sum, o);
            if (kKeepLast) {
                _mm_storeh_pd(last + 4 * q + k, _mm256_extractf128_pd(o, 1));
            }
            a[q][k] = _mm256_mul_pd(quads[q].oneMinusD[k], o);
        }
        transpose4(a[q][0], a[q][1], a[q][2], a[q][3]);
    }
    _mm256_storeu_pd(out + j, sum);
#pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
#pragma GCC unroll 2
        for (int q = 0; q < 2; ++q) {
            __m256d lp = _mm256_add_pd(a[q][s], _mm256_mul_pd(quads[q].d, quads[q].lowpass));
            lp = _mm256_sub_pd(_mm256_add_pd(lp, guard), guard);
            quads[q].lowpass = lp;
            a[q][s] = lp;
        }
    }
    const __m256d mv = _mm256_loadu_pd(m + j);
#pragma GCC unroll 2
    for (int q = 0; q < 2; ++q) {
        transpose4(a[q][0], a[q][1], a[q][2], a[q][3]);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            _mm256_storeu_pd(quads[q].line[k] + j,
                             _mm256_add_pd(_mm256_mul_pd(a[q][k], quads[q].g[k]), mv));
        }
    }
}

template <bool kKeepLast>
__attribute__((target("avx2"))) inline void combTiles(CombQuad* quads, const double* m, int j,
                                                      double* outLeft, double* outRight,
                                                      double* last) {
    bankTile<kKeepLast>(quads, m, j, outLeft, last);
    bankTile<kKeepLast>(quads + 2, m, j, outRight, last + 8);
}

__attribute__((target("avx2"))) void combsAvx2(CombRun* c, const double* inLeft,
                                               const double* inRight, double* outLeft,
                                               double* outRight, int n) {
    constexpr int kChunk = 256;
    constexpr int kQuads = kAllCombs / 4;
    double m[kChunk];
    for (int base = 0; base < n; base += kChunk) {
        const int chunk = std::min(kChunk, n - base);
        for (int i = 0; i < chunk; ++i) {
            m[i] = (inLeft[base + i] + inRight[base + i]) * 0.5;
        }
        int i = 0;
        while (i < chunk) {
            int run = chunk - i;
            for (int k = 0; k < kAllCombs; ++k) {
                run = std::min(run, c[k].length - c[k].position);
            }
            const int tiles = run / 4;
            if (tiles > 0) {
                CombQuad quads[kQuads];
                for (int q = 0; q < kQuads; ++q) {
                    const CombRun* r = c + 4 * q;
                    for (int k = 0; k < 4; ++k) {
                        quads[q].line[k] = r[k].buffer + r[k].position;
                        quads[q].oneMinusD[k] = _mm256_set1_pd(r[k].oneMinusD);
                        quads[q].g[k] = _mm256_set1_pd(r[k].g);
                    }
                    quads[q].d = _mm256_set_pd(r[3].d, r[2].d, r[1].d, r[0].d);
                    quads[q].lowpass =
                        _mm256_set_pd(r[3].lowpass, r[2].lowpass, r[1].lowpass, r[0].lowpass);
                }
                // The tiles count from the stretch's start, where the lines point.
                const double* mi = m + i;
                double* left = outLeft + base + i;
                double* right = outRight + base + i;
                const int lastTile = 4 * (tiles - 1);
                for (int j = 0; j < lastTile; j += 4) {
                    combTiles<false>(quads, mi, j, left, right, nullptr);
                }
                double last[kAllCombs];
                combTiles<true>(quads, mi, lastTile, left, right, last);
                for (int q = 0; q < kQuads; ++q) {
                    double lp[4];
                    _mm256_storeu_pd(lp, quads[q].lowpass);
                    for (int k = 0; k < 4; ++k) {
                        c[4 * q + k].lowpass = lp[k];
                    }
                }
                for (int k = 0; k < kAllCombs; ++k) {
                    c[k].lastOutput = last[k];
                    c[k].position += 4 * tiles;
                    if (c[k].position >= c[k].length) {
                        c[k].position = 0;
                    }
                }
            }
            // The samples short of a whole tile, then whatever wraps.
            const int scalarEnd = i + run;
            combsScalar(c, inLeft + base, inRight + base, outLeft + base, outRight + base,
                        i + 4 * tiles, scalarEnd);
            i = scalarEnd;
        }
    }
}

#endif

}  // namespace

void ReverbNetwork::processBlock(const double* inLeft, const double* inRight, double* outLeft,
                                 double* outRight, int n) {
    constexpr int kCombs = 2 * kCombsPerBank;
    CombRun c[kCombs];
    for (int k = 0; k < kCombs; ++k) {
        const ReverbComb& comb = combs_[k];
        c[k] = {comb.buffer_.get(), comb.length_,  comb.position_,  comb.g_, comb.d_,
                comb.oneMinusD_,    comb.lowpass_, comb.lastOutput_};
    }
    bool done = false;
#if defined(FLM_REVERB_AVX2)
    // One choice for the whole block.
    const bool wide = avx2Enabled();
    if (wide) {
        combsAvx2(c, inLeft, inRight, outLeft, outRight, n);
        done = true;
    }
#endif
    if (!done) {
        combsScalar(c, inLeft, inRight, outLeft, outRight, 0, n);
    }
    for (int k = 0; k < kCombs; ++k) {
        ReverbComb& comb = combs_[k];
        comb.position_ = c[k].position;
        comb.lowpass_ = c[k].lowpass;
        comb.lastOutput_ = c[k].lastOutput;
    }
    for (int k = 0; k < 2 * kAllpassesPerBank; ++k) {
        ReverbAllpass& a = allpasses_[k];
        double* x = k < kAllpassesPerBank ? outLeft : outRight;
#if defined(FLM_REVERB_AVX2)
        if (wide) {
            allpassRun<allpassWideAvx2>(a.buffer_.get(), a.length_, a.position_, a.g_,
                                        a.lastOutput_, x, n);
            continue;
        }
#endif
        allpassRun<allpassWide>(a.buffer_.get(), a.length_, a.position_, a.g_, a.lastOutput_, x, n);
    }
    const double wet = wet_;
    const double direct = direct_;
    const double cross = cross_;
    const double dry = dry_;
    int i = 0;
#if defined(__SSE2__)
    // Two samples at a time, each through the scalar loop's operations.
    const __m128d wv = _mm_set1_pd(wet);
    const __m128d dv = _mm_set1_pd(direct);
    const __m128d cv = _mm_set1_pd(cross);
    const __m128d yv = _mm_set1_pd(dry);
    for (; i + 2 <= n; i += 2) {
        const __m128d sumLeft = _mm_loadu_pd(outLeft + i);
        const __m128d sumRight = _mm_loadu_pd(outRight + i);
        const __m128d l = _mm_add_pd(_mm_mul_pd(dv, sumLeft), _mm_mul_pd(cv, sumRight));
        const __m128d r = _mm_add_pd(_mm_mul_pd(dv, sumRight), _mm_mul_pd(cv, sumLeft));
        _mm_storeu_pd(outLeft + i,
                      _mm_add_pd(_mm_mul_pd(wv, l), _mm_mul_pd(yv, _mm_loadu_pd(inLeft + i))));
        _mm_storeu_pd(outRight + i,
                      _mm_add_pd(_mm_mul_pd(wv, r), _mm_mul_pd(yv, _mm_loadu_pd(inRight + i))));
    }
#endif
    for (; i < n; ++i) {
        const double sumLeft = outLeft[i];
        const double sumRight = outRight[i];
        outLeft[i] = wet * (direct * sumLeft + cross * sumRight) + dry * inLeft[i];
        outRight[i] = wet * (direct * sumRight + cross * sumLeft) + dry * inRight[i];
    }
}

void ReverbNetwork::process(double* left, double* right, int count) {
    for (int i = 0; i < count; ++i) {
        processSample(left[i], right[i]);
    }
}

namespace {

// x[i] = x[i] + gain * w[i].
void addScaled(double* x, const double* w, double gain, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d g = _mm_set1_pd(gain);
    for (; i + 2 <= n; i += 2) {
        _mm_storeu_pd(x + i, _mm_add_pd(_mm_loadu_pd(x + i), _mm_mul_pd(g, _mm_loadu_pd(w + i))));
    }
#endif
    for (; i < n; ++i) {
        x[i] = x[i] + gain * w[i];
    }
}

}  // namespace

ReverbUnit::ReverbUnit() {
    applySampleRate(kReferenceRate);
    network_.setWet(1.0);
    network_.setWidth(1.0);
    network_.setDecay(0.79);
    feedback_ = feedbackTarget_ = network_.decay_;
    network_.setDamping(0.93);
    // From level -1 dB and off, so both settings below are taken; the level
    // gain glides up from 0 to the target 1.0.
    setAllParameters(1, 0.0);
    applyRequests();
}

ReverbUnit::~ReverbUnit() = default;

void ReverbUnit::setParameter(int index, double value) {
    if (index == kOn) {
        if (value < 0.5 && on_) {
            on_ = 0;
            pending_ = 1;
            base_.setEnabled(0.0);
        } else if (value >= 0.5 && !on_) {
            // The next block clears the network and then starts the fade.
            clearRequest_.raise();
            on_ = 1;
            pending_ = 1;
        }
    } else if (index == kLevelDb) {
        if (value != level_) {
            level_ = value;
            targetGain_ = std::pow(10.0, value * 0.05);
            pending_ = 1;
        }
    }
}

void ReverbUnit::setAllParameters(unsigned char on, double level) {
    setParameter(kOn, static_cast<double>(on));
    setParameter(kLevelDb, level);
}

void ReverbUnit::setDecay(double value) {
    // The combs follow at the next glide.
    network_.decay_ = value;
    pending_ = 1;
}

void ReverbUnit::setDamping(double value) {
    network_.setDamping(value);
}

void ReverbUnit::setSampleRate(double rate) {
    // A bad rate must not cancel a good one that is still waiting.
    if (!(rate > 0.0)) {
        return;
    }
    requestedRate_.request(rate);
}

void ReverbUnit::applySampleRate(double rate) {
    if (!(rate > 0.0) || rate == sampleRate_) {
        return;
    }
    sampleRate_ = rate;
    network_.setSampleRate(rate);
    // The lines start again from zero with the decay as last set.
    feedback_ = feedbackTarget_ = network_.decay_;
    base_.setSampleRate(rate);
    levelCoefficient_ = 1.0 - std::pow(0.001, 1.0 / (0.03 * rate));
    pending_ = 1;
}

void ReverbUnit::applyRequests() {
    if (requestedRate_.take()) {
        applySampleRate(requestedRate_.value());
    }
    // A network still heard in a fade towards off is cleared only once that
    // fade has ended, so its tail never stops short.
    const bool heard = started_ && base_.active();
    if (!heard && clearRequest_.take()) {
        network_.clear();
        fresh_ = true;
        // Before the first block nothing has been heard: the unit starts as
        // it was built, at full input.
        inputGain_ = started_ ? 0.0 : 1.0;
        if (on_) {
            base_.setEnabled(1.0);
        }
    }
}

void ReverbUnit::startGlide() {
    pending_ = 0;
    gliding_ = 1;
    targetGain_ = std::pow(10.0, level_ * 0.05);
    // From silence (the unit's first glide, while its cleared network has
    // nothing to deliver for a comb's length) the glide ends at a fixed
    // bound; between two gains it ends within a thousandth of their distance.
    levelBound_ = levelGain_ == 0.0 ? 0.001 : 0.001 * std::fabs(targetGain_ - levelGain_);
    feedbackTarget_ = network_.decay_;
    if (fresh_) {
        // Nothing circulates in a cleared network yet, so there is nothing
        // to glide from.
        feedback_ = feedbackTarget_;
        network_.setCombFeedback(feedback_);
    }
    feedbackBound_ = 0.001 * std::fabs(feedbackTarget_ - feedback_);
}

void ReverbUnit::glideStep() {
    gliding_ = 0;
    const double c = denormalGuard(targetGain_ - levelGain_);
    if (std::fabs(c) <= levelBound_) {
        levelGain_ = targetGain_;
    } else {
        levelGain_ = denormalGuard(levelGain_ + c * levelCoefficient_);
        gliding_ = 1;
    }
    if (feedback_ != feedbackTarget_) {
        const double e = feedbackTarget_ - feedback_;
        if (std::fabs(e) <= feedbackBound_) {
            feedback_ = feedbackTarget_;
        } else {
            feedback_ += e * levelCoefficient_;
            gliding_ = 1;
        }
        network_.setCombFeedback(feedback_);
    }
}

void ReverbUnit::process(double* left, double* right, int count) {
    applyRequests();
    if (!base_.active()) {
        return;
    }
    base_.saveDry(left, right, count);
    if (!gliding_ && pending_) {
        startGlide();
    }
    const bool steady = !gliding_ && inputGain_ >= 1.0;
    if (steady) {
        // Nothing changes from sample to sample: the network runs in stretches.
        constexpr int kStretch = 256;
        double wetLeft[kStretch];
        double wetRight[kStretch];
        const int limit = std::min(kStretch, network_.blockLimit());
        for (int start = 0; start < count; start += limit) {
            const int n = std::min(limit, count - start);
            double* l = left + start;
            double* r = right + start;
            network_.processBlock(l, r, wetLeft, wetRight, n);
            addScaled(l, wetLeft, levelGain_, n);
            addScaled(r, wetRight, levelGain_, n);
        }
    }
    for (int i = 0; i < count && !steady; ++i) {
        if (gliding_) {
            glideStep();
        }
        const double inLeft = left[i];
        const double inRight = right[i];
        double wetLeft = inLeft;
        double wetRight = inRight;
        if (inputGain_ < 1.0) {
            inputGain_ = std::min(inputGain_ + base_.step(), 1.0);
            wetLeft *= inputGain_;
            wetRight *= inputGain_;
        }
        network_.processSample(wetLeft, wetRight);
        left[i] = inLeft + levelGain_ * wetLeft;
        right[i] = inRight + levelGain_ * wetRight;
    }
    if (count > 0) {
        started_ = true;
        fresh_ = false;
    }
    base_.crossfade(left, right, count);
}

bool ReverbUnit::reserve(int n) {
    return base_.reserve(n);
}

void ReverbUnit::clearState() {
    network_.clear();
    base_.clearState();
}

}  // namespace flm

// Designs the cabinet impulse responses and writes engine/cabinet_impulses.cpp.
//
// Each cabinet is a smooth target magnitude (monotone cubic through its voicing
// points in dB over log frequency, plus one resonant bump), turned into a
// minimum-phase response with some all-pass dispersion (and, for the 8x10, the
// later arrivals of its farther drivers), given decaying box and panel modes,
// faded out at 1024 taps and given the low-frequency offset that its truncated
// tail leaves. The shape parameters are searched (Nelder-Mead) so that the taps
// meet the cabinet's time-domain figures while the knots hold the voicing; the
// 48, 88.2 and 96 kHz sets start from the 44.1 kHz magnitude and stay close to
// it (the 8x10's from shapes of earlier searches, held to it on a 1/192-octave
// grid). Everything is deterministic, so a run reproduces the committed table.
//
// Built with the project as the target design_cabinet_impulses; run it from the
// repository root and commit its output:
//   build/tools/design_cabinet_impulses > engine/cabinet_impulses.cpp
//   clang-format -i engine/cabinet_impulses.cpp
// A whole run takes a long time. To design only some sets of one cabinet and
// keep every other response of the committed table as it stands:
//   build/tools/design_cabinet_impulses --only 8x10 --sets 1-3
//       --table engine/cabinet_impulses.cpp --output engine/cabinet_impulses.cpp
// Without set 0 the 44.1 kHz taps come from the table; that works for the
// cabinets whose other sets start from shapes of their own (the 8x10).
#include <fftw3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTaps = 1024;
constexpr int kFftSize = 65536;
constexpr double kPi = 3.14159265358979323846;
const double kRates[4] = {44100.0, 48000.0, 88200.0, 96000.0};
const char* const kNames[3] = {"1x15", "4x10", "8x10"};
const double kPointHz[9] = {40, 80, 160, 315, 630, 1250, 2500, 5000, 10000};

// The voicing of each cabinet at 44.1 kHz.
struct Voicing {
    double pointDb[9];
    double maxDb;
    double maxHz;
};
const Voicing kVoicings[3] = {
    {{-21.7, -8.5, -5.3, 0.3, 0.5, 1.9, -9.0, -32.5, -34.6}, 4.0, 420.0},
    {{-6.0, 1.6, 0.4, 1.0, -1.6, 2.6, -19.4, -1.0, -10.0}, 4.5, 900.0},
    {{-0.7, 8.8, 3.0, -0.4, -2.9, -3.6, -9.0, -8.9, -29.5}, 9.6, 96.0},
};

// Time-domain figures per rate set and cabinet.
struct Figures {
    int peakTap;
    double peakValue;
    double sum;
    double energy;
    int energyTap;
};
const Figures kFigures[4][3] = {
    {{6, 0.118174, -0.00230992, 0.122691, 195},
     {1, 0.253967, 0.000548859, 0.264614, 191},
     {4, 0.108068, -0.0786397, 0.107101, 443}},
    {{6, 0.109328, -0.00401624, 0.112927, 208},
     {2, 0.231997, -0.00713855, 0.226961, 190},
     {5, 0.100457, -0.0996755, 0.0991674, 472}},
    {{12, 0.0607124, -0.039691, 0.0627919, 299},
     {4, 0.137686, -0.0288824, 0.133336, 270},
     {9, 0.0615918, -0.236211, 0.0607056, 483}},
    {{14, 0.0560644, -0.0495083, 0.0579842, 319},
     {5, 0.137924, -0.0149344, 0.142076, 292},
     {11, 0.0629368, -0.222589, 0.0655193, 467}},
};

// Monotone cubic (Fritsch-Carlson) through points in (log2 f, dB).
class MonotoneCurve {
  public:
    void set(const std::vector<double>& x, const std::vector<double>& y) {
        x_ = x;
        y_ = y;
        const size_t n = x.size();
        std::vector<double> d(n - 1);
        for (size_t i = 0; i + 1 < n; ++i) {
            d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
        }
        m_.assign(n, 0.0);
        m_[0] = d[0];
        m_[n - 1] = d[n - 2];
        for (size_t i = 1; i + 1 < n; ++i) {
            m_[i] = d[i - 1] * d[i] <= 0.0 ? 0.0 : 0.5 * (d[i - 1] + d[i]);
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            if (d[i] == 0.0) {
                m_[i] = m_[i + 1] = 0.0;
                continue;
            }
            const double a = m_[i] / d[i];
            const double b = m_[i + 1] / d[i];
            const double r = a * a + b * b;
            if (r > 9.0) {
                const double t = 3.0 / std::sqrt(r);
                m_[i] = t * a * d[i];
                m_[i + 1] = t * b * d[i];
            }
        }
    }

    // Beyond the ends the curve continues with its end slopes.
    double at(double x) const {
        const size_t n = x_.size();
        if (x <= x_[0]) {
            return y_[0] + m_[0] * (x - x_[0]);
        }
        if (x >= x_[n - 1]) {
            return y_[n - 1] + m_[n - 1] * (x - x_[n - 1]);
        }
        size_t i = static_cast<size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin()) - 1;
        const double h = x_[i + 1] - x_[i];
        const double t = (x - x_[i]) / h;
        const double t2 = t * t;
        const double t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * y_[i] + (t3 - 2 * t2 + t) * h * m_[i] +
               (-2 * t3 + 3 * t2) * y_[i + 1] + (t3 - t2) * h * m_[i + 1];
    }

  private:
    std::vector<double> x_, y_, m_;
};

// Everything that shapes one response besides its knot values.
struct Shape {
    double bumpDb = 3.0;          // resonant bump at the cabinet's maximum
    double bumpWidth = 0.3;       // its width in octaves
    double lowSlope = 12.0;       // dB per octave below 40 Hz
    double airDb = -30.0;         // level at 16 kHz
    double topSlope = -12.0;      // dB per octave above 16 kHz
    double delay = 0.0;           // extra delay in samples
    double fade = 300.0;          // length of the closing fade in taps
    double tailDb = -20.0;        // level of the box resonances against the voicing
    double tailMs = 3.0;          // their decay time constant
    double allpassHz = 20000.0;   // corner of the first-order all-pass sections
    double resonantHz = 15000.0;  // centre of the second-order all-pass
    double resonantQ = 0.7;
    double spreadGain = 0.0;  // level of the farther drivers against the nearest
    double spreadMs = 0.4;    // path difference to the farthest driver
    double lateMs = 1e9;      // from here on the tail is damped further
    double lateDampMs = 1e9;
    double dampMs = 1000.0;  // extra damping of every resonance
    double upperDb = 0.0;    // lift of the voicing between 2.5 and 5 kHz
    double topDb = 0.0;      // and between 5 and 10 kHz
};

struct Design {
    std::vector<double> knotHz;
    std::vector<double> knotDb;
    Shape shape;
};

double bump(const Shape& s, double hz, double centreHz) {
    const double octaves = std::log2(hz / centreHz) / s.bumpWidth;
    return s.bumpDb * std::exp(-0.5 * octaves * octaves);
}

double targetDb(const Design& d, const MonotoneCurve& curve, double hz, double centreHz) {
    hz = std::max(hz, 1.0);
    double db;
    if (hz < d.knotHz.front()) {
        db = d.knotDb.front() - d.shape.lowSlope * std::log2(d.knotHz.front() / hz);
    } else if (hz > 16000.0) {
        db = d.shape.airDb + d.shape.topSlope * std::log2(hz / 16000.0);
    } else {
        db = curve.at(std::log2(hz));
    }
    return std::max(db + bump(d.shape, hz, centreHz), -120.0);
}

// Relative levels and path differences of the seven farther drivers of an 8x10.
const double kDriverLevel[7] = {0.9, 0.8, 0.75, 0.6, 0.55, 0.45, 0.4};
const double kDriverPath[7] = {0.18, 0.31, 0.45, 0.52, 0.68, 0.83, 1.0};

class MinimumPhase {
  public:
    MinimumPhase()
        : real_(fftw_alloc_real(kFftSize)),
          spectrum_(fftw_alloc_complex(kFftSize / 2 + 1)),
          toReal_(fftw_plan_dft_c2r_1d(kFftSize, spectrum_, real_, FFTW_ESTIMATE)),
          toSpectrum_(fftw_plan_dft_r2c_1d(kFftSize, real_, spectrum_, FFTW_ESTIMATE)) {}
    ~MinimumPhase() {
        fftw_destroy_plan(toReal_);
        fftw_destroy_plan(toSpectrum_);
        fftw_free(spectrum_);
        fftw_free(real_);
    }

    // Minimum-phase response of the magnitude (one value per bin 0..N/2, in
    // dB) through the shape's delay and all-pass dispersion; the first taps.
    std::vector<double> design(const std::vector<double>& db, const Shape& shape, double rate,
                               int taps) {
        const double t = std::tan(kPi * std::min(shape.allpassHz, 0.45 * rate) / rate);
        const double allpass = (t - 1.0) / (t + 1.0);
        const double w0 = 2.0 * kPi * std::min(shape.resonantHz, 0.45 * rate) / rate;
        const double alpha = std::sin(w0) / (2.0 * std::clamp(shape.resonantQ, 0.2, 20.0));
        const double c1 = -2.0 * std::cos(w0);
        const int half = kFftSize / 2;
        for (int k = 0; k <= half; ++k) {
            spectrum_[k][0] = db[static_cast<std::size_t>(k)] * std::log(10.0) / 20.0;
            spectrum_[k][1] = 0.0;
        }
        fftw_execute(toReal_);
        // Fold the real cepstrum onto positive quefrencies.
        for (int n = 0; n < kFftSize; ++n) {
            double c = real_[n] / kFftSize;
            if (n > 0 && n < half) {
                c *= 2.0;
            } else if (n > half) {
                c = 0.0;
            }
            real_[n] = c;
        }
        fftw_execute(toSpectrum_);
        for (int k = 0; k <= half; ++k) {
            const std::complex<double> logH(spectrum_[k][0], spectrum_[k][1]);
            const double w = 2.0 * kPi * k / kFftSize;
            const std::complex<double> zInv = std::polar(1.0, -w);
            const std::complex<double> section = (allpass + zInv) / (1.0 + allpass * zInv);
            const std::complex<double> zInv2 = zInv * zInv;
            const std::complex<double> resonant =
                ((1.0 - alpha) + c1 * zInv + (1.0 + alpha) * zInv2) /
                ((1.0 + alpha) + c1 * zInv + (1.0 - alpha) * zInv2);
            // The other drivers of a multi-driver cabinet arrive later.
            std::complex<double> drivers = 1.0;
            for (int i = 0; i < 7; ++i) {
                drivers += shape.spreadGain * kDriverLevel[i] *
                           std::polar(1.0, -w * kDriverPath[i] * shape.spreadMs * 1e-3 * rate);
            }
            const std::complex<double> h = std::exp(logH) * std::polar(1.0, -w * shape.delay) *
                                           section * section * section * resonant * drivers;
            spectrum_[k][0] = h.real();
            spectrum_[k][1] = h.imag();
        }
        fftw_execute(toReal_);
        std::vector<double> out(static_cast<std::size_t>(taps));
        for (int n = 0; n < taps; ++n) {
            out[static_cast<std::size_t>(n)] = real_[n] / kFftSize;
        }
        return out;
    }

  private:
    double* real_;
    fftw_complex* spectrum_;
    fftw_plan toReal_;
    fftw_plan toSpectrum_;
};

double magnitudeDb(const std::vector<double>& h, double hz, double rate) {
    const std::complex<double> turn = std::polar(1.0, -2.0 * kPi * hz / rate);
    std::complex<double> z = 1.0;
    std::complex<double> sum = 0.0;
    for (double v : h) {
        sum += v * z;
        z *= turn;
    }
    return 10.0 * std::log10(std::norm(sum) + 1e-300);
}

struct Measured {
    int peakTap = 0;
    double peakValue = 0.0;
    double sum = 0.0;
    double energy = 0.0;
    int energyTap = 0;
    double maxDb = -1e9;
    double maxHz = 0.0;
};

Measured measure(const std::vector<double>& h, double rate) {
    Measured m;
    for (int k = 0; k < kTaps; ++k) {
        if (std::fabs(h[static_cast<std::size_t>(k)]) > std::fabs(m.peakValue)) {
            m.peakValue = h[static_cast<std::size_t>(k)];
            m.peakTap = k;
        }
        m.sum += h[static_cast<std::size_t>(k)];
        m.energy += h[static_cast<std::size_t>(k)] * h[static_cast<std::size_t>(k)];
    }
    double running = 0.0;
    for (int k = 0; k < kTaps; ++k) {
        running += h[static_cast<std::size_t>(k)] * h[static_cast<std::size_t>(k)];
        if (running >= 0.99 * m.energy) {
            m.energyTap = k;
            break;
        }
    }
    for (double hz = 20.0; hz < std::min(20000.0, 0.5 * rate); hz *= 1.005) {
        const double db = magnitudeDb(h, hz, rate);
        if (db > m.maxDb) {
            m.maxDb = db;
            m.maxHz = hz;
        }
    }
    return m;
}

struct Mode {
    double hz;
    double weight;
    double decay;
    double phase;
};

// A fixed set of modes spread over a cabinet's pass band, from its own seed.
std::vector<Mode> modesOf(int cab) {
    const double lowHz[3] = {90.0, 90.0, 50.0};
    const double highHz[3] = {2000.0, 4000.0, 1500.0};
    uint32_t state = 12345u + 977u * static_cast<uint32_t>(cab);
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    std::vector<Mode> modes(48);
    for (Mode& m : modes) {
        m.hz = lowHz[cab] * std::pow(highHz[cab] / lowHz[cab], next());
        m.weight = 0.05 * (0.5 + next());
        m.decay = 0.6 + 0.8 * next();
        m.phase = 2.0 * kPi * next();
    }
    return modes;
}

std::vector<double> render(MinimumPhase& mp, const Design& d, double rate, double centreHz,
                           double sum, const std::vector<Mode>& modes) {
    MonotoneCurve curve;
    std::vector<double> x;
    for (double hz : d.knotHz) {
        x.push_back(std::log2(hz));
    }
    curve.set(x, d.knotDb);
    std::vector<double> db(kFftSize / 2 + 1);
    for (int k = 0; k <= kFftSize / 2; ++k) {
        db[static_cast<std::size_t>(k)] = targetDb(d, curve, k * rate / kFftSize, centreHz);
    }
    std::vector<double> h = mp.design(db, d.shape, rate, kTaps);
    // Box and panel resonances: the same decaying modes in continuous time at
    // every rate, weighted by the voicing at their frequencies.
    const double tailGain = std::pow(10.0, d.shape.tailDb / 20.0) * 44100.0 / rate;
    const double tau = std::clamp(d.shape.tailMs, 0.3, 30.0) * 1e-3;
    for (const Mode& m : modes) {
        const double a =
            tailGain * m.weight * std::pow(10.0, targetDb(d, curve, m.hz, centreHz) / 20.0);
        for (int k = 0; k < kTaps; ++k) {
            const double time = k / rate;
            const double onset = 1.0 - std::exp(-time / 0.4e-3);
            h[static_cast<std::size_t>(k)] += a * onset * std::exp(-time / (tau * m.decay)) *
                                              std::sin(2.0 * kPi * m.hz * time + m.phase);
        }
    }
    const double damp = std::clamp(d.shape.dampMs, 1.0, 1000.0) * 1e-3;
    const double late = std::max(d.shape.lateMs, 0.5) * 1e-3 * rate;
    const double lateDamp = std::clamp(d.shape.lateDampMs, 0.3, 1e9) * 1e-3 * rate;
    for (int k = 0; k < kTaps; ++k) {
        h[static_cast<std::size_t>(k)] *=
            std::exp(-k / (rate * damp) - std::max(0.0, k - late) / lateDamp);
    }
    // Raised-cosine fade that never reaches zero on the last tap.
    const int fade = std::clamp(static_cast<int>(d.shape.fade), 16, kTaps - 64);
    const int start = kTaps - fade;
    for (int k = start; k < kTaps; ++k) {
        h[static_cast<std::size_t>(k)] *=
            0.5 * (1.0 + std::cos(kPi * (k - start + 1) / (fade + 1)));
    }
    // The tail beyond the last tap leaves a low-frequency offset; spread it
    // evenly so that the taps reach the cabinet's sum.
    double total = 0.0;
    for (double v : h) {
        total += v;
    }
    const double offset = (sum - total) / kTaps;
    for (double& v : h) {
        v += offset;
    }
    return h;
}

// Nelder-Mead minimisation in place.
void minimise(std::vector<double>& p, const std::vector<double>& step,
              const std::function<double(const std::vector<double>&)>& f, int iterations) {
    const size_t n = p.size();
    std::vector<std::vector<double>> simplex(n + 1, p);
    std::vector<double> value(n + 1);
    for (size_t i = 0; i < n; ++i) {
        simplex[i + 1][i] += step[i];
    }
    for (size_t i = 0; i <= n; ++i) {
        value[i] = f(simplex[i]);
    }
    for (int it = 0; it < iterations; ++it) {
        std::vector<size_t> order(n + 1);
        for (size_t i = 0; i <= n; ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return value[a] < value[b]; });
        const size_t best = order[0], worst = order[n], second = order[n - 1];
        if (value[best] < 1e-4) {
            break;
        }
        std::vector<double> centre(n, 0.0);
        for (size_t i = 0; i <= n; ++i) {
            if (i != worst) {
                for (size_t j = 0; j < n; ++j) {
                    centre[j] += simplex[i][j] / static_cast<double>(n);
                }
            }
        }
        auto along = [&](double t) {
            std::vector<double> q(n);
            for (size_t j = 0; j < n; ++j) {
                q[j] = centre[j] + t * (simplex[worst][j] - centre[j]);
            }
            return q;
        };
        std::vector<double> r = along(-1.0);
        const double fr = f(r);
        if (fr < value[best]) {
            std::vector<double> e = along(-2.0);
            const double fe = f(e);
            if (fe < fr) {
                simplex[worst] = e;
                value[worst] = fe;
            } else {
                simplex[worst] = r;
                value[worst] = fr;
            }
        } else if (fr < value[second]) {
            simplex[worst] = r;
            value[worst] = fr;
        } else {
            std::vector<double> c = along(fr < value[worst] ? -0.5 : 0.5);
            const double fc = f(c);
            if (fc < std::min(fr, value[worst])) {
                simplex[worst] = c;
                value[worst] = fc;
            } else {
                for (size_t i = 0; i <= n; ++i) {
                    if (i != best) {
                        for (size_t j = 0; j < n; ++j) {
                            simplex[i][j] =
                                simplex[best][j] + 0.5 * (simplex[i][j] - simplex[best][j]);
                        }
                        value[i] = f(simplex[i]);
                    }
                }
            }
        }
    }
    size_t best = 0;
    for (size_t i = 1; i <= n; ++i) {
        if (value[i] < value[best]) {
            best = i;
        }
    }
    p = simplex[best];
}

double square(double x) {
    return x * x;
}

// Distance of the time-domain figures from their targets, in units of half
// the allowed error.
double figureCost(const Measured& m, const Figures& t) {
    double cost = square(std::max(0.0, std::fabs(m.peakTap - t.peakTap) - 0.0) / 0.5);
    cost += square((m.peakValue / t.peakValue - 1.0) / 0.05);
    cost += square((m.energy / t.energy - 1.0) / 0.025);
    cost += square((static_cast<double>(m.energyTap) / t.energyTap - 1.0) / 0.05);
    return cost;
}

Shape shapeFrom(const std::vector<double>& p) {
    Shape s;
    s.bumpDb = p[0];
    s.bumpWidth = std::clamp(p[1], 0.05, 2.0);
    s.airDb = p[2];
    s.topSlope = std::min(p[3], 0.0);
    s.delay = std::clamp(p[4], 0.0, 8.0);
    s.fade = p[5];
    s.lowSlope = std::clamp(p[6], 3.0, 30.0);
    s.tailDb = p[7];
    s.tailMs = p[8];
    s.allpassHz = std::clamp(std::pow(10.0, p[9]), 500.0, 40000.0);
    s.dampMs = std::pow(10.0, p[10]);
    s.upperDb = p[11];
    s.topDb = p[12];
    s.resonantHz = std::clamp(std::pow(10.0, p[13]), 300.0, 40000.0);
    s.resonantQ = p[14];
    if (p.size() > 16) {
        s.spreadGain = std::clamp(p[15], 0.0, 1.0);
        s.spreadMs = std::clamp(p[16], 0.02, 2.0);
    }
    return s;
}

const std::vector<double> kSteps = {1.5, 0.1, 6.0, 6.0, 1.0, 100.0, 4.0, 6.0,
                                    1.5, 0.3, 0.6, 3.0, 3.0, 0.3,   1.0};

// Steps for a shape of n parameters; the driver spread takes the last two.
std::vector<double> stepsFor(size_t n) {
    std::vector<double> steps = kSteps;
    if (n > kSteps.size()) {
        steps.push_back(0.15);
        steps.push_back(0.3);
    }
    return steps;
}

// Free knots between the upper voicing points.
const double kUpperHz = 3535.5;
const double kTopHz = 7071.1;

// Error at the voicing points beyond 0.6 dB, in units of 0.3 dB.
double voicingError(const std::vector<double>& h, const Voicing& v) {
    double worst = 0.0;
    for (int i = 0; i < 9; ++i) {
        worst = std::max(worst, std::fabs(magnitudeDb(h, kPointHz[i], kRates[0]) - v.pointDb[i]));
    }
    return worst;
}

double voicingCost(const std::vector<double>& h, const Voicing& v) {
    double cost = 0.0;
    for (int i = 0; i < 9; ++i) {
        const double err = std::fabs(magnitudeDb(h, kPointHz[i], kRates[0]) - v.pointDb[i]);
        cost += square(std::max(0.0, err - 0.6) / 0.3);
    }
    return cost;
}

// Knot frequencies: the voicing points with the maximum among them.
std::vector<double> knotsOf(const Voicing& v) {
    std::vector<double> hz(kPointHz, kPointHz + 9);
    hz.push_back(v.maxHz);
    hz.push_back(16000.0);
    hz.push_back(kUpperHz);
    hz.push_back(kTopHz);
    std::sort(hz.begin(), hz.end());
    return hz;
}

// Moves the knots until the response passes through the voicing points and
// the maximum; the search keeps the maximum where it belongs.
Design fitVoicing(MinimumPhase& mp, const Voicing& v, const Shape& shape, double sum,
                  const std::vector<Mode>& modes, std::vector<double>* taps) {
    Design d;
    d.knotHz = knotsOf(v);
    d.shape = shape;
    auto wanted = [&](double hz) {
        if (hz == v.maxHz) {
            return v.maxDb;
        }
        if (hz == 16000.0) {
            return shape.airDb;
        }
        if (hz == kUpperHz) {
            return 0.5 * (v.pointDb[6] + v.pointDb[7]) + shape.upperDb;
        }
        if (hz == kTopHz) {
            return 0.5 * (v.pointDb[7] + v.pointDb[8]) + shape.topDb;
        }
        for (int i = 0; i < 9; ++i) {
            if (hz == kPointHz[i]) {
                return v.pointDb[i];
            }
        }
        return 0.0;
    };
    for (double hz : d.knotHz) {
        d.knotDb.push_back(wanted(hz) - bump(shape, hz, v.maxHz));
    }
    std::vector<double> h;
    for (int pass = 0; pass < 14; ++pass) {
        h = render(mp, d, kRates[0], v.maxHz, sum, modes);
        for (size_t i = 0; i < d.knotHz.size(); ++i) {
            const double hz = d.knotHz[i];
            if (hz == 16000.0 || hz == kUpperHz || hz == kTopHz) {
                continue;
            }
            d.knotDb[i] += wanted(hz) - magnitudeDb(h, hz, kRates[0]);
        }
    }
    *taps = render(mp, d, kRates[0], v.maxHz, sum, modes);
    return d;
}

// The band in which the other rates follow 44.1 kHz, sampled as the first
// designs were.
std::vector<double> coarseGrid() {
    std::vector<double> hz;
    for (double f = 40.0; f <= 16000.0; f *= 1.03) {
        hz.push_back(f);
    }
    return hz;
}

// The same band at 1/192 octave with both ends: every point of the
// 1/48-octave grid the sets must hold on, and three between each two, so that
// the 8x10's narrow notches cannot slip between the points.
std::vector<double> fineGrid() {
    std::vector<double> hz;
    for (int i = 0;; ++i) {
        const double f = 40.0 * std::pow(2.0, i / 192.0);
        if (f >= 16000.0 * (1.0 - 1e-12)) {
            break;
        }
        hz.push_back(f);
    }
    hz.push_back(16000.0);
    return hz;
}

struct Deviation {
    double worst = 0.0;
    double worstHz = 0.0;
    double beyondTwoDb = 0.0;  // fraction of the grid more than 2 dB away
};

Deviation deviationFrom(const std::vector<double>& h, double rate, const std::vector<double>& grid,
                        const std::vector<double>& ref) {
    Deviation d;
    for (size_t i = 0; i < grid.size(); ++i) {
        const double dev = std::fabs(magnitudeDb(h, grid[i], rate) - ref[i]);
        if (dev > d.worst) {
            d.worst = dev;
            d.worstHz = grid[i];
        }
        if (dev > 2.0) {
            d.beyondTwoDb += 1.0 / static_cast<double>(grid.size());
        }
    }
    return d;
}

void printParams(int set, int cab, const std::vector<double>& p) {
    std::fprintf(stderr, "  set %d %s:", set, kNames[cab]);
    for (double x : p) {
        std::fprintf(stderr, " %.7g", x);
    }
    std::fprintf(stderr, "\n");
}

void report(const char* what, int set, int cab, const Measured& m, const Deviation& dev) {
    const Figures& t = kFigures[set][cab];
    std::fprintf(stderr,
                 "%s set %d %s: peak %d (%d) %.5f (%.5f) sum %.5f (%.5f) energy %.5f (%.5f) "
                 "99%% %d (%d) max %.2f dB at %.0f Hz dev %.2f dB at %.0f Hz, %.0f%% over 2 dB\n",
                 what, set, kNames[cab], m.peakTap, t.peakTap, m.peakValue, t.peakValue, m.sum,
                 t.sum, m.energy, t.energy, m.energyTap, t.energyTap, m.maxDb, m.maxHz, dev.worst,
                 dev.worstHz, 100.0 * dev.beyondTwoDb);
}

// Shapes from earlier searches where a cabinet's 48, 88.2 and 96 kHz sets
// start on their own rather than from its 44.1 kHz shape: the shape, the level
// offset and, above 48 kHz, the late tail. Such a set is held to 44.1 kHz on
// the fine grid, and needs nothing of the 44.1 kHz search but its taps.
const std::vector<double> kSetStarts[3][4] = {
    {},
    {},
    {{},
     {0.8814, 1.385, -26.36, 0.7939, 0.6793, 1042, 32.21, -18.7, 2.036, 5.092, 3.099, 0.7179,
      -6.859, 4.364, 1.194, 0.6267, 1.548, -0.1532},
     {0.821, 1.263, -25.89, -3.401, 0.5113, 1099,   33.71, -17.29, 2.564, 5.212,
      2.726, 1.182, -8.002, 4.224,  1.767,  0.7265, 1.548, 0.254,  4.242, 0.1757},
     {1.272, 1.223, -26.31, -1.897, 0.9908, 996.1,  32.02, -17.32, 3.219, 5.058,
      2.637, 2.375, -7.913, 4.274,  1.81,   0.7328, 1.548, 0.5486, 4.286, 0.0742}},
};

bool startsOnItsOwn(int cab) {
    return !kSetStarts[cab][1].empty();
}

// One cabinet: its voicing and its fixed modes.
struct Cabinet {
    int index;
    const Voicing& voicing;
    std::vector<Mode> modes;
};

// The 44.1 kHz search: fits the voicing, searches the shape for the time
// figures. Writes the taps and returns the shape's parameters and design.
std::vector<double> designFirstSet(std::vector<std::unique_ptr<MinimumPhase>>& designers,
                                   const Cabinet& c, Design* base, std::vector<double>* h) {
    const int cab = c.index;
    const Voicing& v = c.voicing;
    // Starting shapes from earlier searches; only the 8x10 spreads its drivers.
    // The 8x10's drivers give it a harder search, so it starts from several places.
    const std::vector<double> eightByTen = {0.2884, 1.195,  -25.2,  -4.998, 0.4434, 809,
                                            30.29,  -22.66, -16.61, 5.001,  2.354,  5.152,
                                            -4.057, 4.343,  0.9213, 0.2971, 0.5044};
    std::vector<std::vector<double>> starts;
    if (cab == 0) {
        starts.push_back({2.881, 0.07223, -30.5, -17.02, -0.496, 176.8, 2.392, -36.35, 6.245, 5.126,
                          3.097, 9.539, 8.971, 4.451, 0.9104});
    } else if (cab == 1) {
        starts.push_back({3.289, 0.04928, -36.99, -18.98, -0.245, 361.1, 10.2, -30.02, 7.415, 5.099,
                          2.371, 0.7598, 4.667, 5.353, 0.7596});
    } else {
        for (int i = 0; i < 4; ++i) {
            starts.push_back(eightByTen);
        }
        starts[1][15] = 0.6;
        starts[1][16] = 1.0;
        starts[1][11] = starts[1][12] = 0.0;
        starts[2][7] = -14.0;
        starts[2][8] = 3.0;
        starts[2][16] = 1.5;
        starts[3][9] = 3.7;
        starts[3][4] = 0.0;
        starts[3][15] = 0.45;
        starts[3][16] = 0.8;
        starts[3][11] = 0.0;
    }
    std::vector<double> startSteps = stepsFor(starts[0].size());
    std::vector<double> found(starts.size());
    std::vector<std::thread> searches;
    for (size_t i = 0; i < starts.size(); ++i) {
        searches.emplace_back([&, i] {
            MinimumPhase& searcher = *designers[i];
            auto cost0 = [&](const std::vector<double>& q) {
                std::vector<double> taps;
                fitVoicing(searcher, v, shapeFrom(q), kFigures[0][cab].sum, c.modes, &taps);
                const Measured m = measure(taps, kRates[0]);
                return figureCost(m, kFigures[0][cab]) +
                       square(std::log(m.maxHz / v.maxHz) / 0.07) +
                       square(std::max(0.0, std::fabs(m.maxDb - v.maxDb) - 0.4) / 0.2) +
                       voicingCost(taps, v);
            };
            for (int round = 0; round < 4; ++round) {
                minimise(starts[i], startSteps, cost0, 300);
            }
            found[i] = cost0(starts[i]);
        });
    }
    for (std::thread& t : searches) {
        t.join();
    }
    const std::vector<double> p = starts[static_cast<std::size_t>(
        std::min_element(found.begin(), found.end()) - found.begin())];
    *base = fitVoicing(*designers[0], v, shapeFrom(p), kFigures[0][cab].sum, c.modes, h);
    Deviation voicing;
    voicing.worst = voicingError(*h, v);
    report("designed", 0, cab, measure(*h, kRates[0]), voicing);
    printParams(0, cab, p);
    return p;
}

// One of the other rates: the same knots in Hz, a shape of its own, close to
// the 44.1 kHz taps h. p and base are the 44.1 kHz search's, for a cabinet
// whose sets start from it.
std::vector<double> designOtherSet(MinimumPhase& mp, const Cabinet& c, int set,
                                   const std::vector<double>& h, const std::vector<double>& p,
                                   const Design& firstBase) {
    const int cab = c.index;
    const Voicing& v = c.voicing;
    const bool ownStart = startsOnItsOwn(cab);
    // The fine grid sees more of the low resonance's peak, which at the high
    // rates cannot ring as long as at 44.1 kHz: it is given half a decibel more.
    const double limit = set == 1 ? 0.3 : ownStart ? 4.5 : 4.0;
    // Above 48 kHz the low resonances may relax: only the upper knots are held.
    const double heldFromHz = set == 1 ? 0.0 : 250.0;
    const double rate = kRates[set];
    // The 8x10's long low resonance must die away sooner at the high
    // rates than the 44.1 kHz magnitude alone allows: damp its late tail.
    const bool lateTail = cab == 2 && set >= 2;
    std::vector<double> q = ownStart ? kSetStarts[cab][set] : p;
    const size_t level = ownStart ? q.size() - (lateTail ? 3 : 1) : q.size();
    if (!ownStart) {
        q.push_back(0.0);  // level offset in dB
        if (lateTail) {
            q.push_back(4.0);  // ms
            q.push_back(0.3);  // log10 of the extra decay in ms
        }
    }
    Design base = firstBase;
    if (ownStart) {
        std::vector<double> unused;
        base = fitVoicing(mp, v,
                          shapeFrom(std::vector<double>(
                              q.begin(), q.begin() + static_cast<std::ptrdiff_t>(level))),
                          kFigures[0][cab].sum, c.modes, &unused);
    }
    const std::vector<double> grid = ownStart ? fineGrid() : coarseGrid();
    std::vector<double> ref;
    for (double hz : grid) {
        ref.push_back(magnitudeDb(h, hz, kRates[0]));
    }
    std::vector<double> knotRef;
    for (double hz : base.knotHz) {
        knotRef.push_back(magnitudeDb(h, hz, kRates[0]));
    }
    auto designAt = [&](const std::vector<double>& r) {
        Design d = base;
        d.shape = shapeFrom(r);
        if (lateTail) {
            d.shape.lateMs = r[level + 1];
            d.shape.lateDampMs = std::pow(10.0, r[level + 2]);
        }
        // The knots keep the base curve with the bump's change folded
        // in, so a new bump reshapes only the ground between them.
        for (size_t i = 0; i < d.knotHz.size(); ++i) {
            const double hz = d.knotHz[i];
            d.knotDb[i] += r[level] + bump(base.shape, hz, v.maxHz) - bump(d.shape, hz, v.maxHz);
            if (hz == 16000.0) {
                d.knotDb[i] = d.shape.airDb - bump(d.shape, hz, v.maxHz);
            } else if (hz == kUpperHz) {
                d.knotDb[i] += d.shape.upperDb - base.shape.upperDb;
            } else if (hz == kTopHz) {
                d.knotDb[i] += d.shape.topDb - base.shape.topDb;
            }
        }
        // Hold the 44.1 kHz magnitude at the voicing knots.
        std::vector<double> taps;
        for (int pass = 0; pass < 5; ++pass) {
            taps = render(mp, d, rate, v.maxHz, kFigures[set][cab].sum, c.modes);
            for (size_t i = 0; i < d.knotHz.size(); ++i) {
                const double hz = d.knotHz[i];
                if (hz == 16000.0 || hz == kUpperHz || hz == kTopHz || hz < heldFromHz) {
                    continue;
                }
                d.knotDb[i] += 0.8 * (knotRef[i] + r[level] - magnitudeDb(taps, hz, rate));
            }
        }
        return render(mp, d, rate, v.maxHz, kFigures[set][cab].sum, c.modes);
    };
    auto cost = [&](const std::vector<double>& r) {
        const std::vector<double> taps = designAt(r);
        const Deviation dev = deviationFrom(taps, rate, grid, ref);
        return figureCost(measure(taps, rate), kFigures[set][cab]) +
               square(std::max(0.0, dev.worst - limit) / 0.05) +
               square(std::max(0.0, dev.beyondTwoDb - 0.2) / 0.02);
    };
    std::vector<double> steps = stepsFor(level);
    steps.push_back(0.5);
    if (lateTail) {
        steps.push_back(1.0);
        steps.push_back(0.4);
    }
    for (int round = 0; round < 3; ++round) {
        minimise(q, steps, cost, 300);
    }
    const std::vector<double> taps = designAt(q);
    report("designed", set, cab, measure(taps, rate), deviationFrom(taps, rate, grid, ref));
    printParams(set, cab, q);
    return taps;
}

// Designs the rate sets first..last of one cabinet into the table, the other
// rates in parallel once 44.1 kHz is done; designers holds one per set. When
// the 44.1 kHz set is not designed, its taps are those already in the table.
void designCabinet(std::vector<std::unique_ptr<MinimumPhase>>& designers, int cab, int first,
                   int last, std::vector<double>& table) {
    const Cabinet c{cab, kVoicings[cab], modesOf(cab)};
    std::vector<double> h(table.begin() + cab * kTaps, table.begin() + (cab + 1) * kTaps);
    std::vector<double> p;
    Design base;
    if (first == 0) {
        p = designFirstSet(designers, c, &base, &h);
        std::copy(h.begin(), h.end(), table.begin() + cab * kTaps);
    }
    std::vector<std::thread> threads;
    for (int set = std::max(first, 1); set <= last; ++set) {
        threads.emplace_back([&, set] {
            const std::vector<double> taps =
                designOtherSet(*designers[static_cast<std::size_t>(set)], c, set, h, p, base);
            std::copy(taps.begin(), taps.end(), table.begin() + (set * 3 + cab) * kTaps);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// Reads the taps of a table this program wrote (formatted or not).
bool readTable(const char* path, std::vector<double>& table) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    std::fclose(file);
    const size_t open = text.find('{', text.find("kCabinetImpulses["));
    if (open == std::string::npos) {
        return false;
    }
    size_t count = 0;
    size_t at = open + 1;
    while (at < text.size()) {
        const char ch = text[at];
        if (ch == '}') {
            break;
        }
        if (ch == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            at = text.find('\n', at);
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(ch)) || ch == ',') {
            ++at;
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(text.c_str() + at, &end);
        if (end == text.c_str() + at || count == table.size()) {
            return false;
        }
        table[count++] = value;
        at = static_cast<size_t>(end - text.c_str());
    }
    return count == table.size() && at < text.size();
}

void writeTable(std::FILE* out, const std::vector<double>& table) {
    std::fprintf(out, "// Generated by tools/design_cabinet_impulses.cpp; do not edit by hand.\n");
    std::fprintf(out, "#include \"engine/cabinet_impulses.h\"\n\nnamespace flm {\n\n");
    std::fprintf(out, "const double kCabinetImpulses[kCabinetRateSets * kCabinetSetStride] = {\n");
    for (int set = 0; set < 4; ++set) {
        for (int cab = 0; cab < 3; ++cab) {
            std::fprintf(out, "    // %g Hz, %s\n", kRates[set], kNames[cab]);
            const double* h = table.data() + (set * 3 + cab) * kTaps;
            for (int k = 0; k < kTaps; k += 3) {
                std::fprintf(out, "   ");
                for (int j = k; j < std::min(k + 3, kTaps); ++j) {
                    std::fprintf(out, " %.17g,", h[j]);
                }
                std::fprintf(out, "\n");
            }
        }
    }
    std::fprintf(out, "};\n\n}  // namespace flm\n");
}

int usage() {
    std::fprintf(stderr,
                 "usage: design_cabinet_impulses [--only 1x15|4x10|8x10 [--sets A-B] --table FILE]"
                 " [--output FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int only = -1;
    int first = 0;
    int last = 3;
    const char* tablePath = nullptr;
    const char* outputPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        const std::string value = argv[++i];
        if (arg == "--only") {
            for (int cab = 0; cab < 3; ++cab) {
                only = value == kNames[cab] ? cab : only;
            }
            if (only < 0) {
                return usage();
            }
        } else if (arg == "--sets") {
            char dash = 0;
            char rest = 0;
            if (std::sscanf(value.c_str(), "%d%c%d%c", &first, &dash, &last, &rest) != 3 ||
                dash != '-' || first < 0 || first > last || last > 3) {
                return usage();
            }
        } else if (arg == "--table") {
            tablePath = argv[i];
        } else if (arg == "--output") {
            outputPath = argv[i];
        } else {
            return usage();
        }
    }
    if ((only < 0) != (tablePath == nullptr) || (only < 0 && (first != 0 || last != 3))) {
        return usage();
    }
    std::vector<double> table(4 * 3 * kTaps);
    if (tablePath != nullptr && !readTable(tablePath, table)) {
        std::fprintf(stderr, "design_cabinet_impulses: cannot read a table of %d taps from %s\n",
                     4 * 3 * kTaps, tablePath);
        return 1;
    }
    if (only >= 0 && first > 0 && !startsOnItsOwn(only)) {
        std::fprintf(stderr,
                     "design_cabinet_impulses: the %s's other rates start from its 44.1 kHz "
                     "search; design it from set 0\n",
                     kNames[only]);
        return 2;
    }
    // Plans are made here, one thread at a time; executing them is thread-safe.
    std::vector<std::vector<std::unique_ptr<MinimumPhase>>> designers(3);
    for (auto& perCabinet : designers) {
        for (int set = 0; set < 4; ++set) {
            perCabinet.push_back(std::make_unique<MinimumPhase>());
        }
    }
    std::vector<std::thread> threads;
    for (int cab = 0; cab < 3; ++cab) {
        if (only < 0 || only == cab) {
            threads.emplace_back([&, cab] {
                designCabinet(designers[static_cast<std::size_t>(cab)], cab, first, last, table);
            });
        }
    }
    for (std::thread& t : threads) {
        t.join();
    }

    std::FILE* out = outputPath != nullptr ? std::fopen(outputPath, "w") : stdout;
    if (out == nullptr) {
        std::fprintf(stderr, "design_cabinet_impulses: cannot write %s\n", outputPath);
        return 1;
    }
    writeTable(out, table);
    const bool written = std::ferror(out) == 0;
    if (outputPath != nullptr ? std::fclose(out) != 0 || !written
                              : std::fflush(out) != 0 || !written) {
        std::fprintf(stderr, "design_cabinet_impulses: writing the table failed\n");
        return 1;
    }
    return 0;
}

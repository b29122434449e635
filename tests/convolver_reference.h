// The convolver's plain form, one sample at a time with the packed in-place
// transforms, kept so that every faster path can be checked against it to the
// bit: same partition table, same transforms, same order of every sum.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/fft_real.h"
#include "engine/partitioned_convolver.h"

namespace flm {
namespace test {

class ReferenceConvolver {
  public:
    ReferenceConvolver() : fft_(std::make_unique<RealFft>()) {
        const double unit[8] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        loadImpulse(unit, 8);
    }

    void loadImpulse(const double* response, int length) {
        const int n = std::min(length, PartitionedConvolver::kMaxLength);
        const ConvolverPartition& part = convolverPartitionFor(n);
        const int s = part.smallSize;
        const int l = part.largeSize;
        taps_.assign(static_cast<std::size_t>(s), 0.0);
        ring_.assign(static_cast<std::size_t>(s), 0.0);
        for (int k = 0; k < s; ++k) {
            taps_[static_cast<std::size_t>(k)] = tap(response, n, k);
        }
        head_ = 0;
        small_.load(response, n, s, s, l / s - 1, *fft_);
        large_.load(response, n, l, l, part.tableLength / l - 1, *fft_);
    }

    void processMono(const double* in, double* out, int count) {
        const int s = static_cast<int>(taps_.size());
        for (int i = 0; i < count; ++i) {
            const double x = in[i];
            ring_[static_cast<std::size_t>(head_)] = x;
            // Oldest input first: tap s - 1 with the input s - 1 samples ago.
            double y = 0.0;
            int h = (head_ + 1) & (s - 1);
            for (int k = s - 1; k >= 0; --k) {
                y += taps_[static_cast<std::size_t>(k)] * ring_[static_cast<std::size_t>(h)];
                h = (h + 1) & (s - 1);
            }
            head_ = (head_ + 1) & (s - 1);
            y += small_.step(x, *fft_);
            y += large_.step(x, *fft_);
            out[i] = y;
        }
    }

  private:
    static double tap(const double* response, int n, int i) { return i < n ? response[i] : 0.0; }

    struct Tier {
        int size = 0;
        int count = 0;
        int p = 0;
        std::vector<std::vector<double>> spectra;
        std::vector<std::vector<double>> frames;
        std::vector<double*> ring;
        std::vector<double> acc;

        void load(const double* response, int n, int first, int partSize, int partCount,
                  RealFft& fft) {
            size = partSize;
            count = std::max(partCount, 0);
            p = 0;
            const std::size_t length = static_cast<std::size_t>(2 * size);
            spectra.assign(static_cast<std::size_t>(count), std::vector<double>(length, 0.0));
            frames.assign(static_cast<std::size_t>(count) + 1, std::vector<double>(length, 0.0));
            ring.clear();
            for (auto& f : frames) {
                ring.push_back(f.data());
            }
            acc.assign(length, 0.0);
            const double scale = 2.0 / (2 * size);
            for (int j = 0; j < count; ++j) {
                double* slot = spectra[static_cast<std::size_t>(j)].data();
                for (int k = 0; k < size; ++k) {
                    slot[size + k] = tap(response, n, first + j * size + k) * scale;
                }
                fft.forward(slot, 2 * size);
            }
        }

        double step(double x, RealFft& fft) {
            if (count == 0) {
                return 0.0;
            }
            ring[0][p] = x;
            ring[1][size + p] = x;
            const double y = acc[static_cast<std::size_t>(p)];
            if (p % 2 == 1) {
                const int q = size + p;
                acc[static_cast<std::size_t>(p - 1)] = 0.0;
                acc[static_cast<std::size_t>(p)] = 0.0;
                acc[static_cast<std::size_t>(q - 1)] = 0.0;
                acc[static_cast<std::size_t>(q)] = 0.0;
                for (int j = 1; j < count; ++j) {
                    const double* h = spectra[static_cast<std::size_t>(j)].data();
                    const double* f = ring[static_cast<std::size_t>(j) + 1];
                    if (p == 1) {
                        acc[0] += h[0] * f[0];
                        acc[1] += h[1] * f[1];
                    } else {
                        multiplyAdd(h, f, p - 1);
                    }
                    multiplyAdd(h, f, q - 1);
                }
            }
            p = (p + 1) & (size - 1);
            if (p == 0) {
                double* frame = ring[1];
                fft.forward(frame, 2 * size);
                const double* h = spectra[0].data();
                acc[0] += h[0] * frame[0];
                acc[1] += h[1] * frame[1];
                for (int a = 2; a < 2 * size; a += 2) {
                    multiplyAdd(h, frame, a);
                }
                fft.inverse(acc.data(), 2 * size);
                double* oldest = ring[static_cast<std::size_t>(count)];
                for (int k = count; k > 0; --k) {
                    ring[static_cast<std::size_t>(k)] = ring[static_cast<std::size_t>(k) - 1];
                }
                ring[0] = oldest;
            }
            return y;
        }

        void multiplyAdd(const double* h, const double* f, int a) {
            const std::size_t re = static_cast<std::size_t>(a);
            acc[re] += h[a] * f[a] - h[a + 1] * f[a + 1];
            acc[re + 1] += h[a] * f[a + 1] + h[a + 1] * f[a];
        }
    };

    std::unique_ptr<RealFft> fft_;
    std::vector<double> taps_;
    std::vector<double> ring_;
    int head_ = 0;
    Tier small_;
    Tier large_;
};

}  // namespace test
}  // namespace flm

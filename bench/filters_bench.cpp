// Per-sample cost of the filters. Items processed are samples, so the
// reported rate reads directly as time per sample.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/biquad.h"
#include "engine/denormal.h"
#include "engine/graphic_eq.h"

namespace {

constexpr int kBlock = 256;

std::vector<double> testBlock() {
    std::vector<double> v(kBlock);
    for (int i = 0; i < kBlock; ++i)
        v[static_cast<std::size_t>(i)] = ((i * 7919) % 2001 - 1000) * 1e-3;
    return v;
}

// Baseline: one guarded five-term direct-form sum per sample, nothing else.
void BM_FiveTermSum(benchmark::State& state) {
    std::vector<double> buf = testBlock();
    const flm::BiquadCoefficients c = flm::designBiquad(6, 1000, 0.7071, 0.0, 44100.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            const double x = buf[static_cast<std::size_t>(i)];
            const double y =
                flm::denormalGuard(c.na1 * y1 + c.na2 * y2 + c.b0 * x + c.b1 * x1 + c.b2 * x2);
            y2 = y1;
            y1 = y;
            x2 = x1;
            x1 = x;
            buf[static_cast<std::size_t>(i)] = y;
        }
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FiveTermSum);

void BM_BiquadSteady(benchmark::State& state) {
    flm::Biquad b;
    b.setAllParameters(true, 6, 1000, 0.7071, 0.0);
    std::vector<double> buf = testBlock();
    for (int i = 0; i < 8; ++i) b.process(buf.data(), kBlock);  // past the first crossfade
    for (auto _ : state) {
        b.process(buf.data(), kBlock);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BiquadSteady);

// Keeps a crossfade running on every block: both sets every sample.
void BM_BiquadCrossfading(benchmark::State& state) {
    flm::Biquad b;
    b.setAllParameters(true, 6, 1000, 0.7071, 0.0);
    std::vector<double> buf = testBlock();
    double f = 1000.0;
    for (auto _ : state) {
        if (!b.crossfading()) {
            f = f == 1000.0 ? 1100.0 : 1000.0;
            b.setParameter(2, f);
        }
        b.process(buf.data(), kBlock);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BiquadCrossfading);

void BM_GraphicEqSteady(benchmark::State& state) {
    flm::GraphicEq eq;
    for (unsigned k = 1; k <= 12; ++k) eq.setParameter(k, (k % 5) * 2.0 - 4.0);
    std::vector<double> buf = testBlock();
    for (int i = 0; i < 8; ++i) eq.process(buf.data(), kBlock);
    for (auto _ : state) {
        eq.process(buf.data(), kBlock);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_GraphicEqSteady);

}  // namespace

// Per-sample cost of the filters. Items processed are samples, so the
// reported rate reads directly as time per sample.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/biquad.h"
#include "engine/cpu_features.h"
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
    b.setAllParameters(true, flm::kBiquadLowPass2, 1000, 0.7071, 0.0);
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
    b.setAllParameters(true, flm::kBiquadLowPass2, 1000, 0.7071, 0.0);
    std::vector<double> buf = testBlock();
    double f = 1000.0;
    for (auto _ : state) {
        if (!b.crossfading()) {
            f = f == 1000.0 ? 1100.0 : 1000.0;
            b.setParameter(flm::Biquad::kFrequency, f);
        }
        b.process(buf.data(), kBlock);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BiquadCrossfading);

void BM_GraphicEqSteady(benchmark::State& state) {
    flm::GraphicEq eq;
    for (unsigned k = flm::GraphicEq::kBand1; k < flm::GraphicEq::kBand1 + 12; ++k) {
        eq.setParameter(k, (k % 5) * 2.0 - 4.0);
    }
    std::vector<double> buf = testBlock();
    for (int i = 0; i < 8; ++i) eq.process(buf.data(), kBlock);
    for (auto _ : state) {
        eq.process(buf.data(), kBlock);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_GraphicEqSteady);

// Steady chains through processBiquadLanes: range(0) stages per chain,
// range(1) chains (each on its own buffer), range(2) 1 to force the baseline
// kernels. Items are samples of one buffer. The label "widest" means the
// kernels may take AVX2 where the chain's shape has such a kernel.
void BM_BiquadLanes(benchmark::State& state) {
    const int stages = static_cast<int>(state.range(0));
    const int chains = static_cast<int>(state.range(1));
    const flm::ScopedBaselineKernels kernels(state.range(2) != 0);
    std::vector<flm::Biquad> filters(static_cast<std::size_t>(stages * chains));
    for (std::size_t k = 0; k < filters.size(); ++k) {
        filters[k].setAllParameters(true, k % 3 == 2 ? flm::kBiquadHighPass1 : flm::kBiquadPeaking2,
                                    100.0 * static_cast<double>(k + 1), 0.7,
                                    k % 2 == 0 ? 3.0 : -3.0);
    }
    std::vector<std::vector<double>> bufs(static_cast<std::size_t>(chains), testBlock());
    std::vector<flm::BiquadLane> lanes;
    for (int c = 0; c < chains; ++c) {
        for (int k = 0; k < stages; ++k) {
            lanes.push_back({&filters[static_cast<std::size_t>(c * stages + k)],
                             bufs[static_cast<std::size_t>(c)].data(), k});
        }
    }
    const int n = static_cast<int>(lanes.size());
    for (int i = 0; i < 8; ++i) flm::processBiquadLanes(lanes.data(), n, kBlock);
    for (auto _ : state) {
        flm::processBiquadLanes(lanes.data(), n, kBlock);
        benchmark::DoNotOptimize(bufs[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.SetLabel(flm::avx2Enabled() ? "widest" : "baseline");
}
BENCHMARK(BM_BiquadLanes)
    ->ArgNames({"stages", "chains", "baseline"})
    ->ArgsProduct({{3, 4, 5, 7, 13}, {1}, {0, 1}})
    ->ArgsProduct({{1, 2, 3}, {2}, {0, 1}});

}  // namespace

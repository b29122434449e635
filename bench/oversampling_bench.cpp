// The oversampling filters per input sample at 44.1 kHz (factor 4): the
// one-sample kernels against the block kernels the amp channel runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/oversampling_fir.h"

namespace {

constexpr int kBlock = 512;
constexpr int kFactor = 4;
using flm::kOversamplingFirLength;

std::vector<double> signal(int n) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<size_t>(i)] = 0.5 * std::sin(0.013 * i) + 0.1 * std::sin(0.37 * i);
    }
    return x;
}

void BM_InterpolateSample(benchmark::State& state) {
    const std::vector<double> in = signal(kBlock);
    std::vector<double> out(kBlock * kFactor);
    double ring[kOversamplingFirLength] = {};
    int index = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            flm::interpolateSample(ring, index, in[static_cast<std::size_t>(i)], kFactor, 4.0,
                                   &out[static_cast<std::size_t>(i * kFactor)]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_InterpolateSample);

void BM_InterpolateBlock(benchmark::State& state) {
    const std::vector<double> in = signal(kBlock);
    std::vector<double> out(kBlock * kFactor);
    double ring[kOversamplingFirLength] = {};
    int index = 0;
    for (auto _ : state) {
        flm::interpolateBlock(ring, index, in.data(), kBlock, kFactor, 4.0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_InterpolateBlock);

void BM_DecimateSample(benchmark::State& state) {
    const std::vector<double> in = signal(kBlock * kFactor);
    std::vector<double> out(kBlock);
    double ring[kOversamplingFirLength] = {};
    int index = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            out[static_cast<std::size_t>(i)] = flm::decimateSample(
                ring, index, &in[static_cast<std::size_t>(i * kFactor)], kFactor);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DecimateSample);

void BM_DecimateBlock(benchmark::State& state) {
    const std::vector<double> in = signal(kBlock * kFactor);
    std::vector<double> out(kBlock);
    double ring[kOversamplingFirLength] = {};
    int index = 0;
    for (auto _ : state) {
        flm::decimateBlock(ring, index, in.data(), kBlock, kFactor, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DecimateBlock);

}  // namespace

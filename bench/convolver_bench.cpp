// Cost per sample of the partitioned convolver with a 1024-tap cabinet-sized
// response, against a plain direct-form FIR, and the cost of the one sample
// that ends a large block against the average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "engine/cpu_features.h"
#include "engine/partitioned_convolver.h"

namespace {

constexpr int kTaps = 1024;
constexpr int kBlock = 4096;
constexpr int kLargeBlock = 128;  // large partition size for 1024 taps

std::vector<double> noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) {
        x = dist(gen);
    }
    return v;
}

// Argument 1 takes the 256-bit kernels where the processor has them, 0 the
// 128-bit ones.
void BM_PartitionedConvolver1024(benchmark::State& state) {
    const bool wide = state.range(0) != 0;
    if (wide && !flm::avx2Enabled()) {
        state.SkipWithError("no 256-bit kernels on this processor");
        return;
    }
    flm::ScopedBaselineKernels kernels(!wide);
    auto conv = std::make_unique<flm::PartitionedConvolver>();
    const std::vector<double> h = noise(kTaps, 1u);
    const std::vector<double> in = noise(kBlock, 2u);
    std::vector<double> out(kBlock);
    conv->loadImpulse(h.data(), kTaps);
    for (auto _ : state) {
        conv->processMono(in.data(), out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_PartitionedConvolver1024)->Arg(0)->Arg(1);

// The cabinet's load: a 1024-tap response in blocks of 512.
void BM_PartitionedConvolver1024Block512(benchmark::State& state) {
    constexpr int kEngineBlock = 512;
    auto conv = std::make_unique<flm::PartitionedConvolver>(kTaps);
    const std::vector<double> h = noise(kTaps, 1u);
    const std::vector<double> in = noise(kBlock, 2u);
    std::vector<double> left(kBlock);
    std::vector<double> right(kBlock);
    conv->loadImpulse(h.data(), kTaps);
    for (auto _ : state) {
        for (int i = 0; i < kBlock; i += kEngineBlock) {
            conv->process(in.data() + i, left.data() + i, right.data() + i, kEngineBlock);
        }
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_PartitionedConvolver1024Block512);

// Direct form with a doubled history so the newest taps are contiguous.
void BM_DirectFir1024(benchmark::State& state) {
    const std::vector<double> h = noise(kTaps, 1u);
    std::vector<double> reversed(h.rbegin(), h.rend());
    const std::vector<double> in = noise(kBlock, 2u);
    std::vector<double> out(kBlock);
    std::vector<double> history(2 * kTaps, 0.0);
    int pos = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            history[static_cast<std::size_t>(pos)] = in[static_cast<std::size_t>(i)];
            history[static_cast<std::size_t>(pos + kTaps)] = in[static_cast<std::size_t>(i)];
            const double* recent = history.data() + pos + 1;
            double y = 0.0;
            for (int k = 0; k < kTaps; ++k) {
                y += reversed[static_cast<std::size_t>(k)] * recent[k];
            }
            out[static_cast<std::size_t>(i)] = y;
            pos = (pos + 1) & (kTaps - 1);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DirectFir1024);

// Times one sample at the given position within a large block; position
// kLargeBlock - 1 ends a large block (and a small one), 15 a small block, an odd
// position rebuilds spectral pairs and an even one does least.
void BM_ConvolverSingleSample(benchmark::State& state) {
    const int position = static_cast<int>(state.range(0));
    auto conv = std::make_unique<flm::PartitionedConvolver>();
    const std::vector<double> h = noise(kTaps, 1u);
    const std::vector<double> in = noise(kLargeBlock, 3u);
    std::vector<double> out(kLargeBlock);
    conv->loadImpulse(h.data(), kTaps);
    for (auto _ : state) {
        conv->processMono(in.data(), out.data(), position);
        const auto start = std::chrono::steady_clock::now();
        conv->processMono(in.data() + position, out.data() + position, 1);
        const auto end = std::chrono::steady_clock::now();
        conv->processMono(in.data() + position + 1, out.data() + position + 1,
                          kLargeBlock - position - 1);
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_ConvolverSingleSample)
    ->Arg(kLargeBlock - 1)
    ->Arg(15)
    ->Arg(6)
    ->Arg(5)
    ->Iterations(200000)
    ->UseManualTime();

}  // namespace

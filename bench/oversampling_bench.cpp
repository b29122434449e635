// The oversampling filters per input sample at 44.1 kHz (factor 4): the
// one-sample kernels against the block kernels the amp channel runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/oversampling_fir.h"
#include "engine/tube_stage.h"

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

// The preamp path of a channel per input sample: interpolator, a steady
// feedback tube stage at the raised rate and decimator, as three passes
// (arg 0) or in one pass (arg 1); range(1) is the input level in thousandths
// (low levels stay mostly on the straight piece of the curve).
void BM_OversampledPreamp(benchmark::State& state) {
    flm::TubeStage stage;
    stage.setSampleRate(176400.0);
    stage.setParameter(flm::TubeStage::kHalfWidth, 0.7);
    stage.setParameter(flm::TubeStage::kCentre, 0.37);
    stage.setParameter(flm::TubeStage::kFeedbackDb, -11.0);
    stage.setParameter(flm::TubeStage::kGainDb, 20.0);
    std::vector<double> warm(8192, 0.0);
    stage.process(warm.data(), static_cast<int>(warm.size()));
    flm::TubeStageSet* set = stage.steadySet(kBlock * kFactor);
    if (set == nullptr) {
        state.SkipWithError("stage not steady");
        return;
    }
    std::vector<double> in = signal(kBlock);
    for (double& x : in) {
        x *= static_cast<double>(state.range(1)) * 1e-3;
    }
    std::vector<double> block(kBlock);
    std::vector<double> raised(kBlock * kFactor);
    double iRing[kOversamplingFirLength] = {};
    double dRing[kOversamplingFirLength] = {};
    int iIndex = 0;
    int dIndex = 0;
    const bool onePass = state.range(0) != 0;
    for (auto _ : state) {
        std::copy(in.begin(), in.end(), block.begin());
        if (onePass) {
            flm::TubeStageRunner run(*set);
            flm::oversampleThrough<kFactor>(iRing, iIndex, 4.0, dRing, dIndex, block.data(), kBlock,
                                            run);
            run.store();
        } else {
            flm::interpolateBlock(iRing, iIndex, block.data(), kBlock, kFactor, 4.0, raised.data());
            flm::TubeStageRunner run(*set);
            for (double& x : raised) {
                x = run.step(x);
            }
            run.store();
            flm::decimateBlock(dRing, dIndex, raised.data(), kBlock, kFactor, block.data());
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_OversampledPreamp)->ArgsProduct({{0, 1}, {50, 600}});

}  // namespace

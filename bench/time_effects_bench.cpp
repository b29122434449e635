// Per-sample cost of the time effects and of the noise source, and the cost
// of long digital silence after a loud burst against that of signal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/chorus.h"
#include "engine/cpu_features.h"
#include "engine/noise.h"
#include "engine/reverb.h"

#if __has_include("engine/amp_engine.h")
#include "engine/amp_engine.h"
#define FLM_BENCH_WHOLE_ENGINE 1
#endif

namespace {

constexpr int kBlock = 512;
constexpr double kFs = 44100.0;

std::vector<double> testSignal(int n, double phase) {
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i)] =
            0.5 * std::sin(0.031 * (i + phase)) + 0.3 * std::sin(0.0071 * (i + phase));
    }
    return out;
}

// range(0) 1 forces the baseline kernels.
void BM_ReverbProcess(benchmark::State& state) {
    const flm::ScopedBaselineKernels kernels(state.range(0) != 0);
    flm::ReverbUnit reverb;
    reverb.setParameter(flm::ReverbUnit::kLevelDb, -20.0);
    const std::vector<double> in = testSignal(kBlock, 0.0);
    std::vector<double> l(kBlock), r(kBlock);
    for (auto _ : state) {
        l = in;
        r = in;
        reverb.process(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.SetLabel(flm::avx2Enabled() ? "avx2" : "baseline");
}
BENCHMARK(BM_ReverbProcess)->ArgName("baseline")->Arg(0)->Arg(1);

void BM_ChorusProcess(benchmark::State& state) {
    auto chorus = std::make_unique<flm::StereoChorus>();
    chorus->setParameter(flm::StereoChorus::kMode, static_cast<double>(state.range(0)));
    chorus->setParameter(flm::StereoChorus::kCutoff, 200.0);
    const std::vector<double> in = testSignal(kBlock, 0.0);
    std::vector<double> l(kBlock), r(kBlock);
    for (int i = 0; i < 100; ++i) {
        l = in;
        r = in;
        chorus->process(l.data(), r.data(), kBlock);  // let the glides arrive
    }
    for (auto _ : state) {
        l = in;
        r = in;
        chorus->process(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ChorusProcess)->Arg(0)->Arg(1)->Arg(2);

void BM_NoiseProcess(benchmark::State& state) {
    flm::NoiseSource noise;
    noise.setParameter(flm::NoiseSource::kLevelDb, -150.0);
    std::vector<double> buf(kBlock, 0.0);
    for (auto _ : state) {
        noise.process(buf.data(), kBlock);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_NoiseProcess);

// Chorus and reverb in a row, the way they end the engine's chain.
struct TimeEffects {
    std::unique_ptr<flm::StereoChorus> chorus = std::make_unique<flm::StereoChorus>();
    flm::ReverbUnit reverb;
    TimeEffects() {
        chorus->setParameter(flm::StereoChorus::kCutoff, 200.0);
        reverb.setParameter(flm::ReverbUnit::kLevelDb, -40.0);
        reverb.setDecay(0.9);
        reverb.setDamping(0.0);
    }
    void run(std::vector<double>& l, std::vector<double>& r, const std::vector<double>& in) {
        l = in;
        r = in;
        chorus->process(l.data(), r.data(), kBlock);
        reverb.process(l.data(), r.data(), kBlock);
    }
};

// Seconds of input processed per iteration, for both cases below.
constexpr int kSeconds = 60;
constexpr int kBlocksPerRun = static_cast<int>(kSeconds * kFs) / kBlock;

void BM_TimeEffectsSignal(benchmark::State& state) {
    TimeEffects fx;
    std::vector<double> l(kBlock), r(kBlock);
    std::vector<std::vector<double>> blocks;
    for (int b = 0; b < 8; ++b) blocks.push_back(testSignal(kBlock, b * kBlock));
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerRun; ++b)
            fx.run(l, r, blocks[static_cast<std::size_t>(b % 8)]);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerRun * kBlock);
}
BENCHMARK(BM_TimeEffectsSignal)->Unit(benchmark::kMillisecond)->Iterations(2);

// A loud burst (untimed), then 60 s of digital silence: the denormal guards
// keep the silence from costing more per second than signal.
void BM_TimeEffectsSilenceAfterBurst(benchmark::State& state) {
    std::vector<double> l(kBlock), r(kBlock);
    std::vector<double> burst(kBlock);
    for (int i = 0; i < kBlock; ++i)
        burst[static_cast<std::size_t>(i)] = (i % 40 < 20) ? 0.99 : -0.99;
    const std::vector<double> silence(kBlock, 0.0);
    for (auto _ : state) {
        state.PauseTiming();
        auto fx = std::make_unique<TimeEffects>();
        for (int b = 0; b < 40; ++b) fx->run(l, r, burst);
        state.ResumeTiming();
        for (int b = 0; b < kBlocksPerRun; ++b) fx->run(l, r, silence);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerRun * kBlock);
}
BENCHMARK(BM_TimeEffectsSilenceAfterBurst)->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef FLM_BENCH_WHOLE_ENGINE

// The whole engine with every switchable module on: both channels with
// compressor and boost, equaliser, cabinet, chorus and reverb.
std::unique_ptr<flm::AmpEngine> engineWithEverythingOn() {
    auto engine = std::make_unique<flm::AmpEngine>();
    using E = flm::AmpEngine;
    const struct {
        int index;
        double value;
    } settings[] = {{E::kMode, 1.0},   {E::kChannel, 0.5}, {E::kCompA, 1.0},  {E::kBoostA, 1.0},
                    {E::kCompB, 1.0},  {E::kBoostB, 1.0},  {E::kChorus, 1.0}, {E::kCLevel, 0.7},
                    {E::kReverb, 1.0}, {E::kRLevel, 1.0},  {E::kEq, 1.0},     {E::kCabinet, 0.75}};
    for (const auto& s : settings) engine->setParameter(s.index, s.value);
    return engine;
}

void runEngine(flm::AmpEngine& engine, const std::vector<double>& in, std::vector<double>& mono,
               std::vector<double>& l, std::vector<double>& r) {
    mono = in;
    engine.process(mono.data(), l.data(), r.data(), kBlock);
}

void BM_EngineProcess(benchmark::State& state) {
    auto engine = engineWithEverythingOn();
    const std::vector<double> in = testSignal(kBlock, 0.0);
    std::vector<double> mono(kBlock), l(kBlock), r(kBlock);
    for (auto _ : state) {
        runEngine(*engine, in, mono, l, r);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_EngineProcess);

void BM_EngineSignal(benchmark::State& state) {
    auto engine = engineWithEverythingOn();
    std::vector<std::vector<double>> blocks;
    for (int b = 0; b < 8; ++b) blocks.push_back(testSignal(kBlock, b * kBlock));
    std::vector<double> mono(kBlock), l(kBlock), r(kBlock);
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerRun; ++b)
            runEngine(*engine, blocks[static_cast<std::size_t>(b % 8)], mono, l, r);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerRun * kBlock);
}
BENCHMARK(BM_EngineSignal)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EngineSilenceAfterBurst(benchmark::State& state) {
    std::vector<double> burst(kBlock);
    for (int i = 0; i < kBlock; ++i)
        burst[static_cast<std::size_t>(i)] = (i % 40 < 20) ? 0.99 : -0.99;
    const std::vector<double> silence(kBlock, 0.0);
    std::vector<double> mono(kBlock), l(kBlock), r(kBlock);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = engineWithEverythingOn();
        for (int b = 0; b < 40; ++b) runEngine(*engine, burst, mono, l, r);
        state.ResumeTiming();
        for (int b = 0; b < kBlocksPerRun; ++b) runEngine(*engine, silence, mono, l, r);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerRun * kBlock);
}
BENCHMARK(BM_EngineSilenceAfterBurst)->Unit(benchmark::kMillisecond)->Iterations(2);

#endif

}  // namespace

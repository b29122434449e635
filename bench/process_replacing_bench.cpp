// The plug-in's audio entry at typical host block sizes, in samples per second
// of stereo input processed into stereo output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "plugin/effect.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void BM_ProcessReplacing(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<flm::Effect> effect(new flm::Effect(nullptr));
    std::vector<float> left(static_cast<std::size_t>(n)), right(left.size());
    std::vector<float> outLeft(left.size()), outRight(left.size());
    for (int k = 0; k < n; ++k) {
        const double t = k / 44100.0;
        left[static_cast<std::size_t>(k)] =
            static_cast<float>(0.3 * std::sin(2.0 * kPi * 55.0 * t));
        right[static_cast<std::size_t>(k)] = left[static_cast<std::size_t>(k)];
    }
    float* inputs[2] = {left.data(), right.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    effect->processReplacing(inputs, outputs, n);  // settles the block length
    for (auto _ : state) {
        effect->processReplacing(inputs, outputs, n);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                     benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ProcessReplacing)->Arg(64)->Arg(512)->Arg(4096);

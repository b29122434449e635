// Per-block cost of the tuner on a steady tone, the case it runs in most.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/tuner.h"

namespace {

void TunerBlock(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] =
            0.5 * std::sin(2.0 * 3.14159265358979323846 * 110.0 * static_cast<double>(i) / 44100.0);
    }
    flm::Tuner tuner;
    std::size_t offset = 0;
    for (auto _ : state) {
        if (offset + static_cast<std::size_t>(n) > tone.size()) {
            offset = 0;
        }
        tuner.process(tone.data() + offset, n);
        offset += static_cast<std::size_t>(n);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(TunerBlock)->Arg(64)->Arg(512);

}  // namespace

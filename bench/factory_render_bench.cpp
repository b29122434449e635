// The whole plug-in running each factory program on a bass riff at 44.1 kHz,
// in times real time ("xRT"), and the spread of block costs at block 64.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "plugin/effect.h"
#include "plugin/factory_programs.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

VstIntPtr quietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

// Ten seconds of plucked notes with a few harmonics and a rest after every
// fourth bar, so that silence after a burst is part of the cost.
std::vector<float> bassRiff() {
    static const double kNotes[] = {41.2, 55.0, 61.74, 73.42, 82.41, 49.0, 36.71, 110.0};
    const int n = static_cast<int>(10.0 * kRate);
    const int noteLength = static_cast<int>(0.25 * kRate);
    std::vector<float> x(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int note = (k / noteLength) % 8;
        if ((k / (8 * noteLength)) % 4 == 3) {
            continue;
        }
        const double t = static_cast<double>(k % noteLength) / kRate;
        const double env = std::exp(-5.0 * t) * (1.0 - std::exp(-300.0 * t));
        double s = 0.0;
        for (int h = 1; h <= 4; ++h) {
            s += std::sin(2.0 * kPi * kNotes[note] * h * t) / h;
        }
        x[static_cast<size_t>(k)] = static_cast<float>(0.4 * env * s);
    }
    return x;
}

struct Rig {
    std::unique_ptr<flm::Effect> effect;
    std::vector<float> input = bassRiff();
    std::vector<float> left, right;
    size_t position = 0;
    int block;

    Rig(int program, int blockSize) : effect(new flm::Effect(quietHost)), block(blockSize) {
        effect->setSampleRate(static_cast<float>(kRate));
        effect->setProgram(program);
        effect->resume();
        left.resize(static_cast<size_t>(block));
        right.resize(left.size());
    }

    void run() {
        if (position + static_cast<size_t>(block) > input.size()) {
            position = 0;
        }
        float* in[2] = {input.data() + position, nullptr};
        float* out[2] = {left.data(), right.data()};
        effect->processReplacing(in, out, block);
        position += static_cast<size_t>(block);
    }
};

void BM_FactoryProgram(benchmark::State& state) {
    const int program = static_cast<int>(state.range(0));
    Rig rig(program, 512);
    for (int i = 0; i < 100; ++i) {
        rig.run();  // past the first block's allocations and the start-up fades
    }
    for (auto _ : state) {
        rig.run();
        benchmark::DoNotOptimize(rig.left.data());
    }
    state.SetLabel(flm::factoryProgramName(program));
    state.counters["xRT"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * rig.block / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FactoryProgram)
    ->DenseRange(0, flm::kFactoryProgramCount - 1)
    ->Unit(benchmark::kMicrosecond);

// Ten seconds at block 64 through several identical rigs, each block's cost
// the least among them so that a preempted block does not count:
// the dearest block against the mean, and the mean block in the rests
// against the mean while notes play.
void BM_BlockSpread64(benchmark::State& state) {
    const int program = static_cast<int>(state.range(0));
    constexpr int kRigs = 5;
    constexpr int kBlock = 64;
    std::vector<std::unique_ptr<Rig>> rigs;
    for (int r = 0; r < kRigs; ++r) {
        rigs.emplace_back(new Rig(program, kBlock));
        // Past the first block's allocations and the start-up fades.
        for (int i = 0; i < 1000; ++i) {
            rigs.back()->run();
        }
    }
    const int blocks = static_cast<int>(rigs[0]->input.size()) / kBlock;
    const int barBlocks = static_cast<int>(2.0 * kRate) / kBlock;
    double worstOverMean = 0.0;
    double silenceOverSignal = 0.0;
    for (auto _ : state) {
        std::vector<double> cost(static_cast<size_t>(blocks), 1e9);
        // Each rig runs the whole stretch in its own pass, so that a burst
        // of load from elsewhere hits different blocks in different passes.
        std::vector<bool> inRest(static_cast<size_t>(blocks));
        for (size_t r = 0; r < rigs.size(); ++r) {
            Rig& rig = *rigs[r];
            for (int b = 0; b < blocks; ++b) {
                const size_t position = rig.position + kBlock > rig.input.size() ? 0 : rig.position;
                // Every fourth two-second bar is a rest.
                inRest[static_cast<size_t>(b)] =
                    (static_cast<int>(position) / kBlock / barBlocks) % 4 == 3;
                const auto start = std::chrono::steady_clock::now();
                rig.run();
                const auto stop = std::chrono::steady_clock::now();
                const double c = std::chrono::duration<double>(stop - start).count();
                cost[static_cast<size_t>(b)] = std::min(cost[static_cast<size_t>(b)], c);
            }
        }
        double mean = 0.0;
        double worst = 0.0;
        double rest = 0.0;
        double playing = 0.0;
        int restCount = 0;
        // A pass's first blocks find another rig's data in the caches.
        constexpr int kColdBlocks = 4;
        for (int b = kColdBlocks; b < blocks; ++b) {
            const double c = cost[static_cast<size_t>(b)];
            mean += c;
            worst = std::max(worst, c);
            if (inRest[static_cast<size_t>(b)]) {
                rest += c;
                ++restCount;
            } else {
                playing += c;
            }
        }
        mean /= blocks - kColdBlocks;
        worstOverMean = worst / mean;
        silenceOverSignal = (rest / restCount) / (playing / (blocks - kColdBlocks - restCount));
    }
    state.SetLabel(flm::factoryProgramName(program));
    state.counters["worst/mean"] = worstOverMean;
    state.counters["silence/signal"] = silenceOverSignal;
}
BENCHMARK(BM_BlockSpread64)->Arg(2)->Arg(17)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

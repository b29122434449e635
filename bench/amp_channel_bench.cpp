#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/amp_channel.h"
#include "engine/tube_stage.h"

namespace {

constexpr int kBlock = 256;

std::vector<double> riff(double fs) {
    std::vector<double> x(kBlock * 64);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / fs;
        x[i] = 0.6 * std::sin(2.0 * 3.14159265358979 * 55.0 * t) +
               0.2 * std::sin(2.0 * 3.14159265358979 * 1320.0 * t);
    }
    return x;
}

// Runs one block per iteration from a looping source.
template <typename Module>
void runBlocks(benchmark::State& state, Module& module, const std::vector<double>& source) {
    std::vector<double> block(kBlock);
    size_t pos = 0;
    for (auto _ : state) {
        std::copy(source.begin() + static_cast<std::ptrdiff_t>(pos),
                  source.begin() + static_cast<std::ptrdiff_t>(pos + kBlock), block.begin());
        module.process(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        pos = (pos + kBlock) % source.size();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Cost per input sample of one channel at full gain and drive.
void BM_AmpChannelProcess(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(0));
    flm::AmpChannel channel;
    channel.setSampleRate(fs);
    channel.setParameter(flm::AmpChannel::kGain, 1.0);
    channel.setParameter(flm::AmpChannel::kDrive, 1.0);
    runBlocks(state, channel, riff(fs));
}
BENCHMARK(BM_AmpChannelProcess)->Arg(44100)->Arg(96000);

// Tube stage per sample: static path (arg 0) and feedback path (arg 1).
void BM_TubeStageProcess(benchmark::State& state) {
    flm::TubeStage stage;
    stage.setSampleRate(176400.0);
    stage.setParameter(flm::TubeStage::kFeedback, static_cast<double>(state.range(0)));
    stage.setParameter(flm::TubeStage::kHalfWidth, 0.7);
    stage.setParameter(flm::TubeStage::kCentre, 0.37);
    // Let the first crossfade pass so one set runs.
    std::vector<double> silence(kBlock, 0.0);
    for (int i = 0; i < 40; ++i) {
        stage.process(silence.data(), kBlock);
    }
    runBlocks(state, stage, riff(176400.0));
}
BENCHMARK(BM_TubeStageProcess)->Arg(0)->Arg(1);

// A rate change: re-tuning and settling both tube stages of a channel.
void BM_AmpChannelRateChange(benchmark::State& state) {
    flm::AmpChannel channel;
    bool high = false;
    for (auto _ : state) {
        high = !high;
        channel.setSampleRate(high ? 48000.0 : 44100.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AmpChannelRateChange)->Unit(benchmark::kMillisecond);

}  // namespace

// Cost of constructing a plug-in instance, which parses the 20 factory
// documents, of the engine it holds, and of the parsing alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/amp_engine.h"
#include "plugin/effect.h"
#include "plugin/factory_programs.h"
#include "plugin/preset_document.h"

namespace {

VstIntPtr quietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

struct Sink {
    float values[flm::kParameterCount] = {};
    float getParameter(int index) { return values[index]; }
    void setParameter(int index, float value) { values[index] = value; }
};

void EffectConstruction(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<flm::Effect> effect(new flm::Effect(quietHost));
        benchmark::DoNotOptimize(effect.get());
    }
}
BENCHMARK(EffectConstruction)->Unit(benchmark::kMillisecond);

// The engine alone: the cabinet's transform plans and the tube stages'
// warm-up make most of it; the rest of the instance is its editor.
void AmpEngineConstruction(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<flm::AmpEngine> engine(new flm::AmpEngine);
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(AmpEngineConstruction)->Unit(benchmark::kMillisecond);

void ParseTwentyFactoryDocuments(benchmark::State& state) {
    Sink sink;
    for (auto _ : state) {
        for (int p = 0; p < flm::kFactoryProgramCount; ++p) {
            flm::loadPresetFromString(flm::factoryProgramText(p), &sink);
        }
        benchmark::DoNotOptimize(sink.values);
    }
}
BENCHMARK(ParseTwentyFactoryDocuments)->Unit(benchmark::kMicrosecond);

}  // namespace

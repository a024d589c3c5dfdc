// What sleeping saves: one chunk of 256 track mixer strips (volume, pan, mute logic, mute, alignment
// delay), each fed a full stereo signal, once with relevant audio on every strip and once with every strip
// silent (asleep). Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr uint32_t FRAMES = 256;
constexpr int STRIPS = 256;

void runStrips(benchmark::State& state, bool active) {
    engine::test::TestEngine engine{FRAMES};
    engine::AudioOutport source(FRAMES, 2);
    for (uint32_t i = 0; i < 2 * FRAMES; ++i)
        source.getBuffer()->data()[i] = float(i % 64) / 64.0f - 0.5f;
    source.getBuffer()->afterWrite(false);
    std::vector<std::unique_ptr<mvr::core::TrackMixerModuleNode>> strips;
    for (int s = 0; s < STRIPS; ++s) {
        auto strip = std::make_unique<mvr::core::TrackMixerModuleNode>(nullptr);
        strip->init();
        strip->connectSoloAsCueProcessor(nullptr);
        strip->afterInit();
        strip->connectInport(0, &source);
        strip->getVolumeNode().setCurrentValue(0.7f);
        strip->getPanNode().setCurrentValue(0.25f);
        strip->setHasRelevantAudioInput(active);
        strips.push_back(std::move(strip));
    }
    engine::Context* context = engine.context();
    for (auto _ : state) {
        context->incrementIteration();
        for (auto& strip : strips)
            strip->process(context);
        benchmark::DoNotOptimize(static_cast<engine::AudioOutport*>(strips.back()->getOutport(0))->getBuffer());
    }
}

void BM_MixerStrips_Active(benchmark::State& state) {
    runStrips(state, true);
}

void BM_MixerStrips_Silent(benchmark::State& state) {
    runStrips(state, false);
}

BENCHMARK(BM_MixerStrips_Active)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixerStrips_Silent)->Unit(benchmark::kMicrosecond);

} // namespace

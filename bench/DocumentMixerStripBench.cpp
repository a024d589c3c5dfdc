// What sleeping saves: one chunk of 256 track mixer strips (volume, pan, mute logic, mute, alignment
// delay, and the meter of the strip's "vu_meter", each writing its record in shared memory), each fed a
// full stereo signal, once with relevant audio on every strip and once with every strip silent (asleep).
// Not run by CI.
#include "base/core/SharedMemory.h"
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/MixerModuleClass.h"
#include "model-gen/mavro_core/TrackMixerModuleClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t FRAMES = 256;
constexpr int STRIPS = 256;
// One record of 64 bytes per meter, in the one chunk the application would have made.
constexpr int RECORD = 64;

using base::core::SmartPtr;

// A track mixer module whose "vu_meter" is a stereo meter with its record at `offset` of the chunk.
SmartPtr<pindra::core::ModelObject> moduleWithMeter(int offset,
                                                    std::vector<SmartPtr<pindra::core::ModelObject>>& kept) {
    SmartPtr<pindra::core::ModelObject> meter = documentbench::withDefaults(mvr::core::VuMeterAtomClass::getInstance());
    dynamic_cast<mvr::core::VuMeterAtom*>(meter.get())->doSetChannelCount(mvr::core::ChannelCount::STEREO);
    SmartPtr<pindra::core::ModelObject> helper =
        documentbench::withDefaults(mvr::core::EngineSharedMemoryHelperClass::getInstance());
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helper.get(), offset);
    mvr::core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
        helper.get(), true);
    mvr::core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
        meter.get(), helper.get());
    SmartPtr<pindra::core::ModelObject> module =
        documentbench::withDefaults(mvr::core::TrackMixerModuleClass::getInstance());
    mvr::core::MixerModuleClass::getInstance()->getVuMeterRelationshipDefinition()->initValue(module.get(),
                                                                                              meter.get());
    kept.push_back(meter);
    kept.push_back(helper);
    return module;
}

void runStrips(benchmark::State& state, bool active) {
    documentbench::model();
    std::string const name = "quenda-strip-bench-" + std::to_string(getpid());
    SmartPtr<base::core::SharedMemory> segment =
        base::core::SharedMemory::createServer(base::core::String((name + "-0").c_str()), STRIPS * RECORD);
    base::core::engineSharedMemoryClient =
        new base::core::SharedMemoryClient(base::core::String(name.c_str()), STRIPS * RECORD, 1);
    engine::test::TestEngine engine{FRAMES};
    engine::AudioOutport source(FRAMES, 2);
    for (uint32_t i = 0; i < 2 * FRAMES; ++i)
        source.getBuffer()->data()[i] = float(i % 64) / 64.0f - 0.5f;
    source.getBuffer()->afterWrite(false);
    std::vector<SmartPtr<pindra::core::ModelObject>> kept;
    std::vector<std::unique_ptr<mvr::core::TrackMixerModuleNode>> strips;
    for (int s = 0; s < STRIPS; ++s) {
        SmartPtr<pindra::core::ModelObject> module = moduleWithMeter(s * RECORD, kept);
        kept.push_back(module);
        auto strip =
            std::make_unique<mvr::core::TrackMixerModuleNode>(dynamic_cast<mvr::core::TrackMixerModule*>(module.get()));
        strip->init();
        strip->connectSoloAsCueProcessor(nullptr);
        strip->afterInit();
        strip->connectInport(0, &source);
        strip->getVolumeNode().setCurrentValue(0.7f);
        strip->getPanNode().setCurrentValue(0.25f);
        strip->setHasRelevantAudioInput(active);
        if (strip->getMeter() == nullptr)
            state.SkipWithError("a strip without its meter");
        strips.push_back(std::move(strip));
    }
    engine::Context* context = engine.context();
    context->setShouldPoll(true);
    // The silent strips write their cleared records once, then sleep.
    for (int i = 0; i < 3; ++i)
        for (auto& strip : strips)
            strip->process(context);
    for (auto _ : state) {
        context->incrementIteration();
        for (auto& strip : strips)
            strip->process(context);
        benchmark::DoNotOptimize(static_cast<engine::AudioOutport*>(strips.back()->getOutport(0))->getBuffer());
    }
    strips.clear();
    kept.clear();
    base::core::engineSharedMemoryClient = nullptr;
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

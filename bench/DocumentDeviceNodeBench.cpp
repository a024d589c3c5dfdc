// One chunk (128 stereo frames) of a switched-on native device node around contents that add 1 to their
// input and pass their notes on, against the contents' own process function called alone: what the device
// node adds per chunk (the note mute and switch, the fading audio switcher, the bypass and note delays, the
// enabled value's node, the output meter and the processing flag). Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/DeviceClass.h"
#include "model-gen/mavro_core/DeviceEnabledValueAtomClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/test/DeviceContentsTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"
#include "src/main/model-cpp/device/DeviceNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using devicetest::AddingContents;
constexpr unsigned FRAMES = devicetest::BLOCK;

// Both benchmarks build one of these, so the device node and the bare contents read identical data
// and their times can be subtracted. The data is written once, before timing starts.
struct Inputs {
    Inputs() {
        // One run over both channels: 256 samples for 128 stereo frames. The values repeat a ramp
        // of 64 steps from -0.5 up to 63/64 - 0.5 = 0.484375.
        for (unsigned i = 0; i < 2 * FRAMES; ++i)
            audio.getBuffer()->data()[i] = float(i % 64) / 64.0f - 0.5f;
        audio.getBuffer()->afterWrite(false);
    }
    engine::AudioOutport audio{FRAMES, 2};
    engine::EventOutport notes{12, 64};
};

void BM_DeviceNodeChunk(benchmark::State& state) {
    documentbench::model();
    nodetest::ensurePools();
    // A process-wide switch, so it is set back to false at the end, after the inner scope has
    // destroyed the node.
    mvr::core::NodeManager::setEnginePresent(true);
    engine::test::TestEngine engine{FRAMES, 48000.0};
    // The object returned by withDefaults lives until the end of the full statement, so the new
    // pointer takes its reference before the temporary gives its own up.
    base::core::SmartPtr<mvr::core::NativeDevice> device(static_cast<mvr::core::NativeDevice*>(
        documentbench::withDefaults(mvr::core::NativeDeviceClass::getInstance()).get()));
    base::core::SmartPtr<mvr::core::DeviceEnabledValueAtom> enabled(static_cast<mvr::core::DeviceEnabledValueAtom*>(
        documentbench::withDefaults(mvr::core::DeviceEnabledValueAtomClass::getInstance()).get()));
    mvr::core::DeviceClass::getInstance()->getEnabledRelationshipDefinition()->initValue(device.get(), enabled.get());
    enabled->doSetValue(true);
    Inputs inputs;
    AddingContents contents;
    {
        // The node lives in a scope of its own: contents, inputs and the model objects are
        // declared outside it and outlive the node that holds pointers to them.
        auto node = std::make_unique<mvr::core::NativeDeviceNode>(device.get(), true, true);
        node->init();
        node->afterInit();
        std::unique_ptr<engine::Arguments> pointer(engine::Arguments::createWithPointer(&contents));
        // The message carries the bare address of the contents on this function's stack.
        node->onMessage(mvr::core::DeviceNode::DEVICE_CONTENTS_MESSAGE, pointer.get());
        node->connectInport(0, &inputs.audio);
        node->connectInport(1, &inputs.notes);
        node->setDeviceInputHasRelevantData(true, true);
        node->configureProcessFunc();
        engine::Context* context = engine.context();
        for (auto _ : state) {
            context->incrementIteration();
            node->process(context);
            benchmark::DoNotOptimize(node->getOutport(0));
        }
        // If the node bypassed its contents, the loop would time the wrong path and look fast. One
        // block per timed pass is therefore required, and checked after the loop so that the check
        // costs nothing.
        if (int64_t(contents.blocks) != int64_t(state.iterations()))
            state.SkipWithError("the contents did not run in every chunk");
    }
    mvr::core::NodeManager::setEnginePresent(false);
}
BENCHMARK(BM_DeviceNodeChunk);

void BM_DeviceContentsAlone(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES, 48000.0};
    Inputs inputs;
    AddingContents contents;
    contents.connectInport(0, &inputs.audio);
    contents.connectInport(1, &inputs.notes);
    engine::Context* context = engine.context();
    for (auto _ : state) {
        // The iteration is advanced here as well, so its cost is in both results and cancels out
        // in the comparison.
        context->incrementIteration();
        contents.processf(context);
        benchmark::DoNotOptimize(contents.getOutport(0));
    }
}
BENCHMARK(BM_DeviceContentsAlone);

} // namespace

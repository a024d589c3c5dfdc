// One chunk (256 frames) of a device chain node running 1 and 32 active effect devices, each adding a
// constant to its stereo input: the chain's own cost (delays, note merge and mute, proxy re-aiming) over
// the devices' work. Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/Model.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/device/DeviceChain.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"
#include "src/main/model-cpp/device/NativeDevice.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The engine, the source port and the devices' output ports share this size; the device loop
// relies on it and checks nothing.
constexpr uint32_t FRAMES = 256;

// One model for the whole program: modules register with the first model only.
void ensureModel() {
    documentbench::model();
}

// Builds an object as if newly created: allocation, then the hook after allocation, then the
// default of each property its class definition lists. The returned pointer keeps it alive.
base::core::SmartPtr<pindra::core::ModelObject> withDefaults(pindra::core::ClassDefinition* definition) {
    base::core::SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

// A device with almost no work of its own, so that the measured time is mainly the chain's. Its
// one output is port 0; any other index gives null.
class AddingDevice : public mvr::core::DeviceNode {
public:
    explicit AddingDevice(mvr::core::Device const* device) : DeviceNode(device, true, false), mOut(FRAMES, 2) {
        // Switches the device on by calling the message handler directly. The arguments are freed
        // when the constructor ends.
        std::unique_ptr<engine::Arguments> on(engine::Arguments::createWithBool(true));
        onMessage(EFFECTIVE_ACTIVE_MESSAGE, on.get());
    }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOut : nullptr; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &AddingDevice::processf);
    }
    void processf(engine::Context const*) {
        engine::AudioBuffer const* in = getChainAudioInput()->getBuffer();
        engine::AudioBuffer* out = mOut.getBuffer();
        // A compressed buffer holds just one value per channel, so i % 2 picks the channel: float
        // 5 reads data[1]. Otherwise the samples are interleaved and read one by one. The output
        // is always written in full, 512 floats.
        for (uint32_t i = 0; i < 2 * FRAMES; ++i)
            out->data()[i] = (in->isCompressed() ? in->data()[i % 2] : in->data()[i]) + 0.001f;
        out->afterWrite(false);
    }

private:
    engine::AudioOutport mOut;
};

void BM_DeviceChainProcess(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES};
    ensureModel();
    auto chain = withDefaults(mvr::core::DeviceChainClass::getInstance());
    // One model object stands behind all the device nodes; each node still has an output buffer of
    // its own. Model objects are declared before the chain node so that they outlive it.
    auto device = withDefaults(mvr::core::NativeDeviceClass::getInstance());
    auto node = std::make_unique<mvr::core::DeviceChainNode>(static_cast<mvr::core::DeviceChain*>(chain.get()));
    node->init();
    engine::AudioOutport source(FRAMES, 2);
    // A ramp from -0.5 to just under 0.5 that repeats every 64 floats, so the input is not
    // constant.
    for (uint32_t i = 0; i < 2 * FRAMES; ++i)
        source.getBuffer()->data()[i] = float(i % 64) / 64.0f - 0.5f;
    source.getBuffer()->afterWrite(false);
    node->connectInport(mvr::core::DeviceChainNode::AUDIO_INPUT, &source);
    // Each device goes in at the next index, so the chain order is the order of creation.
    for (int64_t d = 0; d < state.range(0); ++d)
        node->addChildNode(mvr::core::DeviceChainNode::DEVICES,
                           new AddingDevice(static_cast<mvr::core::Device*>(device.get())), size_t(d));
    node->setInputHasRelevantData(0, true);
    engine::Context* context = engine.context();
    for (auto _ : state) {
        // Advances the context before each call, so that every pass counts as a new chunk.
        context->incrementIteration();
        node->process(context);
        benchmark::DoNotOptimize(node->getOutport(0)->getEffectiveBuffer());
    }
}
// The two sizes separate the costs: the difference divided by 31 is the cost of one more device,
// and what is left of the single-device time is the chain's fixed share.
BENCHMARK(BM_DeviceChainProcess)->Arg(1)->Arg(32);

} // namespace

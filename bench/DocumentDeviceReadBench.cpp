// Reading a device chain of 10,000 native devices, as the engine reads a large document's devices from
// the application: compact binary and JSON, each against writing the same chain (the reader's cost over
// the writer's shows what building the objects and their relationships adds). Not run by CI.
#include "base/core/String.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/DeviceChainBase.h"
#include "model-gen/mavro_core/DeviceChainClass.h"
#include "model-gen/mavro_core/NativeDeviceClass.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/Model.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"
#include "src/main/model-cpp/device/NativeDevice.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int DEVICES = 10000;

// The lambda runs on the first call, and both modules are registered before the static is set, so
// no caller sees a half-filled model. The static keeps the reference; callers get a plain pointer
// that they don't own.
pindra::core::Model* model() {
    static base::core::SmartPtr<pindra::core::Model> const created = [] {
        base::core::SmartPtr<pindra::core::Model> m(new pindra::core::Model);
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(m.get());
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(m.get());
        return m;
    }();
    return created.get();
}

// The order matters: storage is allocated, afterAllocation runs, the listed properties get their
// defaults, and the id comes last. Callers change values only on the finished object.
base::core::SmartPtr<pindra::core::ModelObject> withDefaults(pindra::core::ClassDefinition* definition, int32_t id) {
    base::core::SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    return object;
}

// The chain takes id 1 and device i takes id i + 2, so ids run from 2 to 10001 without a clash.
base::core::SmartPtr<pindra::core::ModelObject> chain() {
    model();
    auto object = withDefaults(mvr::core::DeviceChainClass::getInstance(), 1);
    auto* devices = static_cast<mvr::core::DeviceChainBase*>(object.get());
    for (int i = 0; i < DEVICES; ++i) {
        auto device = withDefaults(mvr::core::NativeDeviceClass::getInstance(), i + 2);
        auto* native = static_cast<mvr::core::NativeDevice*>(device.get());
        native->DeviceBase::doSetHumanFriendlyPath(base::core::String(("Chain/Device " + std::to_string(i)).c_str()));
        // Every third device, from i = 0 on, is inactive: 3,334 of the 10,000. Both values of the
        // flag therefore occur in the data.
        native->DeviceBase::doSetEffectiveActive(i % 3 != 0);
        // The local pointer is released at the end of each pass; from then on the chain has to
        // keep the device alive.
        devices->doAddDevice(native, uint64_t(i));
    }
    return object;
}

// Encoding happens once, outside the timing. The object read is declared inside the loop, so each
// pass also pays for destroying the whole chain.
void ReadBinary(benchmark::State& state) {
    auto source = chain();
    std::vector<unsigned char> bytes;
    source->asByteArray(bytes);
    for (auto _ : state) {
        auto read = model()->readObject(bytes);
        benchmark::DoNotOptimize(read.get());
    }
    // Items are devices, not chains, so the reported rate is devices per second and compares
    // directly across all four benchmarks.
    state.SetItemsProcessed(state.iterations() * DEVICES);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void WriteBinary(benchmark::State& state) {
    auto source = chain();
    for (auto _ : state) {
        // A new vector in each pass means that its growth and release are part of the writing
        // time.
        std::vector<unsigned char> bytes;
        source->asByteArray(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * DEVICES);
}

void ReadJson(benchmark::State& state) {
    auto source = chain();
    base::core::String const text = source->asText(pindra::json_io::JSONSerializationFormat::getUTF8Format());
    for (auto _ : state) {
        // A stream is consumed by reading, so each pass creates its own over the same text; that
        // creation is timed too.
        base::core::SmartPtr<pindra::json_io::JSONStreamingObjectInput> input(
            pindra::json_io::JSONStreamingObjectInput::create(text));
        // Here the caller names the root class, whereas the binary path goes through the model.
        auto read = mvr::core::DeviceChainClass::getInstance()->readObject(input.get());
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(state.iterations() * DEVICES);
}

void WriteJson(benchmark::State& state) {
    auto source = chain();
    for (auto _ : state) {
        base::core::String text = source->asText(pindra::json_io::JSONSerializationFormat::getUTF8Format());
        benchmark::DoNotOptimize(&text);
    }
    state.SetItemsProcessed(state.iterations() * DEVICES);
}

BENCHMARK(ReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteJson)->Unit(benchmark::kMillisecond);

} // namespace

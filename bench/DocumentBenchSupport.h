// What the document benchmarks share.
#pragma once

#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <cstdint>

namespace documentbench {

// The process's model with the engine's modules, registered on the first call. Call it before naming a
// class definition.
inline pindra::core::Model* model() {
    static base::core::SmartPtr<pindra::core::Model> const created = [] {
        base::core::SmartPtr<pindra::core::Model> m(new pindra::core::Model);
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(m.get());
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(m.get());
        return m;
    }();
    return created.get();
}

// A new object of the class with every property at its default.
inline base::core::SmartPtr<pindra::core::ModelObject> withDefaults(pindra::core::ClassDefinition* definition,
                                                                    int32_t id = 0) {
    base::core::SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    return object;
}

// A stereo source of 1024 frames of plain samples, a different ramp per seed.
class NoiseSource : public mvr::core::AudioSourceNode {
public:
    explicit NoiseSource(float seed) : AudioSourceNode(nullptr, 2), mOutport(1024, 2) {
        float* data = mOutport.getBuffer()->data();
        for (uint32_t i = 0; i < 2 * 1024; ++i)
            data[i] = seed * float(i % 97) / 97.0f;
        mOutport.getBuffer()->afterWrite(false);
    }
    bool isLiveInput() const override { return false; }
    engine::AudioBuffer const* getBuffer() const override { return mOutport.getBuffer(); }
    engine::AudioOutport* getBusOutport() override { return &mOutport; }

private:
    engine::AudioOutport mOutport;
};

} // namespace documentbench

// The sum atom's processor: its audio outport 0 holds the sum of the audio behind its connected inports,
// in inport order, and silence when none is connected. Created on the object-manager thread; processed
// on the audio thread.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/ProcessorCreator.h"

#include <vector>

namespace engine {
class AudioInport;
class AudioOutport;
} // namespace engine

namespace mvr::core {

class alignas(64) SumProcessor final : public engine::DynamicPortsProcessor {
public:
    SumProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment);

    // Always processf, also with nothing connected: the output must turn silent then.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override;
    // Audio thread.
    void processf(engine::Context const* context);

private:
    // The ports createPorts made, typed once here: null where the processor description names another kind.
    std::vector<engine::AudioInport const*> mInputs;
    engine::AudioOutport* mSum = nullptr;
};

} // namespace mvr::core

// The processor of an atom that only shows ports: its ports are those of the processor description the
// atom's node builds, and its process function returns at once (whatever feeds or reads those ports is outside
// the processor). One class per atom class (Atom), so that each answers its own type name. Created on the
// object-manager thread; processed on the audio threads.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/ProcessorCreator.h"

namespace mvr::core {

template <typename Atom>
class alignas(64) PortsOnlyProcessor final : public engine::DynamicPortsProcessor {
public:
    PortsOnlyProcessor(engine::ProcessorSpecification const& specification,
                       engine::ProcessorEnvironment const& environment)
        : DynamicPortsProcessor(specification) {
        createPorts(specification, environment);
        updateNeedProcess();
    }

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &PortsOnlyProcessor::processNothing);
    }
    void processNothing(engine::Context const*) {}
};

} // namespace mvr::core

// The processor of a modulation source atom: it computes nothing and passes on what reaches its inport 0,
// whose connected outport its outport 0 forwards to (its own silent outport while inport 0 is not
// connected). Created on the object-manager thread; connected on the thread that applies node changes.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/ProcessorCreator.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace mvr::core {

class alignas(64) ModulationSourceAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    ModulationSourceAtomProcessor(engine::ProcessorSpecification const& specification,
                                  engine::ProcessorEnvironment const& environment);

    engine::Outport* getOutport(unsigned int index) override;
    void inportWasConnected(unsigned int index) override;
    void onDisconnect(unsigned int index) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override;
    void processNothing(engine::Context const*) {}

private:
    // The own audio outport 0, or null when the processor description gives outport 0 another kind.
    engine::AudioOutport const* ownOutport();

    engine::ProxyAudioOutport mForward;
};

} // namespace mvr::core

// Plays a switch automation timeline as steps: each point sends its on/off value. Outport 0 carries engine::AutomationEvent<bool> records. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/sequencer/AutomationEventSequencerProcessor.h"

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class BoolAutomationEventSequencerProcessor
    : public AutomationEventSequencerProcessor<BoolAutomationEventSequencerProcessor, engine::ClipEvent, engine::AutomationEvent<bool>> {
public:
    static constexpr engine::PortType PORT_TYPE = 19;

    BoolAutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment);

    void send(engine::time_fx1616 time, EventNode const* event, bool automated);
};

} // namespace mvr::core

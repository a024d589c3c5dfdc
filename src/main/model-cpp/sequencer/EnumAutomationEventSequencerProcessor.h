// Plays an indexed or integer automation timeline as steps: each point sends its index (the item position in the parameter's list) or its integer. Outport 0 carries engine::AutomationEvent<int> records. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/sequencer/AutomationEventSequencerProcessor.h"

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class EnumAutomationEventSequencerProcessor
    : public AutomationEventSequencerProcessor<EnumAutomationEventSequencerProcessor, engine::ClipEvent, engine::AutomationEvent<int>> {
public:
    static constexpr engine::PortType PORT_TYPE = 18;

    EnumAutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment);

    void send(engine::time_fx1616 time, EventNode const* event, bool automated);
};

} // namespace mvr::core

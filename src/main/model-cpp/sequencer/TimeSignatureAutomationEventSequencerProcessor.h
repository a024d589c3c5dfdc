// Plays a time-signature timeline for the transport: each change sends its signature whole (packed value, start, measure and ticks). Outport 0 carries engine::AutomationEvent<engine::TimeSignature> records. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/sequencer/AutomationEventSequencerProcessor.h"

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class TimeSignatureAutomationEventSequencerProcessor
    : public AutomationEventSequencerProcessor<TimeSignatureAutomationEventSequencerProcessor, engine::ClipEvent, engine::AutomationEvent<engine::TimeSignature>> {
public:
    static constexpr engine::PortType PORT_TYPE = 20;

    TimeSignatureAutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment);

    void send(engine::time_fx1616 time, EventNode const* event, bool automated);
};

} // namespace mvr::core

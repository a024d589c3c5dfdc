/*
 * Turns the automation point handed to send into an on/off record at the same time, with the
 * automated flag beside it.
 */
#include "src/main/model-cpp/sequencer/BoolAutomationEventSequencerProcessor.h"

#include "src/main/model-cpp/timeline/BoolValueEventNode.h"

namespace mvr::core {

BoolAutomationEventSequencerProcessor::BoolAutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& /*environment*/)
    : AutomationEventSequencerProcessor(specification, PORT_TYPE) {}

// Audio thread.
void BoolAutomationEventSequencerProcessor::send(engine::time_fx1616 time, EventNode const* event, bool automated) {
    // A null event, or one of another type, still writes a record, with the value false.
    auto const* point = dynamic_cast<BoolValueEventNode const*>(event);
    bool const value = point != nullptr && point->getValue();
    write(engine::AutomationEvent<bool>{time, value, static_cast<unsigned char>(automated)});
}

} // namespace mvr::core

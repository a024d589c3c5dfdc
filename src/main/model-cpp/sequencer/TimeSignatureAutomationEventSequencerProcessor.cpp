/*
 * Supplies the time-signature part of the automation sequencer template it derives from: the
 * constructor passes on the port type, and send turns a timeline event into one record for the
 * outport.
 */
#include "src/main/model-cpp/sequencer/TimeSignatureAutomationEventSequencerProcessor.h"

#include "src/main/model-cpp/timeline/TimeSignatureEventNode.h"

namespace mvr::core {

TimeSignatureAutomationEventSequencerProcessor::TimeSignatureAutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& /*environment*/)
    : AutomationEventSequencerProcessor(specification, PORT_TYPE) {}

// Audio thread.
void TimeSignatureAutomationEventSequencerProcessor::send(engine::time_fx1616 time, EventNode const* event, bool automated) {
    // Stays default-constructed when event is null or of another type, as dynamic_cast then yields
    // null; a record still goes out.
    engine::TimeSignature signature;
    if (auto const* change = dynamic_cast<TimeSignatureEventNode const*>(event))
        signature = engine::TimeSignature(change->getValue(), change->getStartTime(), change->getStartMeasure(),
                                          change->getStartTicks());
    write(engine::AutomationEvent<engine::TimeSignature>{time, signature, static_cast<unsigned char>(automated)});
}

} // namespace mvr::core

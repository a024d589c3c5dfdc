/*
 * Turns the events of an enumeration or integer lane into integer automation steps. The base class
 * does the sequencing and calls for a value through send, which writes one step with its time and
 * automated flag.
 */
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"

#include "src/main/model-cpp/timeline/IndexedValueEventNode.h"
#include "src/main/model-cpp/timeline/IntegerValueEventNode.h"

namespace mvr::core {

EnumAutomationEventSequencerProcessor::EnumAutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& /*environment*/)
    : AutomationEventSequencerProcessor(specification, PORT_TYPE) {}

// Audio thread.
void EnumAutomationEventSequencerProcessor::send(engine::time_fx1616 time, EventNode const* event, bool automated) {
    // Stays 0 for a null event or one of neither type, since both casts then give null; a step is
    // still written.
    int32_t value = 0;
    if (auto const* indexed = dynamic_cast<IndexedValueEventNode const*>(event))
        value = indexed->getIndex();
    else if (auto const* integer = dynamic_cast<IntegerValueEventNode const*>(event))
        value = integer->getValue();
    write(engine::AutomationEvent<int>{time, value, static_cast<unsigned char>(automated)});
}

} // namespace mvr::core

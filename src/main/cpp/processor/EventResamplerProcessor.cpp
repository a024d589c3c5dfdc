/*
 * Copies one block of events from inport 0 to outport 0 and then rescales their times on the copy.
 * The ratio is read afresh in each call, so setRatio needs no reconfiguration.
 */
#include "src/main/cpp/processor/EventResamplerProcessor.h"

#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

namespace engine {

EventResamplerProcessor::EventResamplerProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mRatio(0) {
    // The ratio starts at 0, a factor of 1, so times stay as they are until setRatio is called.
    createPorts(spec, env);
    updateNeedProcess();
}

ProcessableAndProcessFunc EventResamplerProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &EventResamplerProcessor::processf);
}

void EventResamplerProcessor::processf(Context const*) {
    auto* inport = static_cast<EventInport*>(getInport(0));
    auto* outport = static_cast<EventOutport*>(getOutport(0));
    EventBufferBase* output = outport->getEventBuffer();
    EventBufferBase const* input = inport->getEventBuffer();
    // Clearing keeps the previous block's events from being seen again.
    if (input == nullptr) {
        output->clear();
        return;
    }
    output->copyEvents(input);
    // Must follow the copy, as it works in place on the output. With ratio 1 a time of 256 becomes
    // 512.
    output->resampleEventTimes(mRatio);
}

} // namespace engine

/*
 * Gates trigger events with a switch stream, one block at a time. Both inputs are read as event
 * buffers, and the events that pass are written anew to the output.
 */
#include "src/main/cpp/processor/EventSwitchProcessor.h"

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

namespace engine {

EventSwitchProcessor::EventSwitchProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

ProcessableAndProcessFunc EventSwitchProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &EventSwitchProcessor::processf);
}

void EventSwitchProcessor::processf(Context const*) {
    auto* output = static_cast<EventBuffer<Event>*>(static_cast<EventOutport*>(getOutport(0))->getEventBuffer());
    // Cleared before the early returns, so each of them leaves an empty output.
    output->clear();
    auto const* input = static_cast<EventInport const*>(getInport(0));
    auto const* control = static_cast<DiscreteParameterInport const*>(getInport(1));
    EventBufferBase const* events = input->getEventBuffer();
    EventBufferBase const* switches = control->getEventBuffer();
    if (events == nullptr || switches == nullptr)
        return;
    // A negative index, meaning no switch record applies, counts as off.
    auto valueAt = [switches](int index) {
        return index >= 0 && static_cast<BoolEvent const*>(switches->getRecord(unsigned(index)))->value;
    };
    // A single switch record holds for the whole block, so its time is not looked at.
    bool steady = switches->getCount() == 1;
    if (steady && !valueAt(0))
        return;
    for (unsigned i = 0; i < events->getCount(); ++i) {
        time_fx1616 t = events->getTimeAt(i);
        // Masking the low 8 bits drops the fraction of a sample: an event at time 511 is looked up
        // at 256.
        if (!steady && !valueAt(control->getEventIdxAt(time_fx1616(uint32_t(t) & ~0xFFu))))
            continue;
        // Only the time is carried over from the input record.
        Event event;
        event.time = t;
        output->addEvent(event);
    }
}

} // namespace engine

/*
 * Reduces a chunk of note events to one plain event per note-on, in the order of the input and
 * with the same times.
 */
#include "src/main/model-cpp/atoms/notes/NoteTriggerAtomProcessor.h"

namespace mvr::common_atoms {

NoteTriggerAtomProcessor::NoteTriggerAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const&)
    : FixedPortsProcessor(spec), mOutport(8, INITIAL_CAPACITY) {}

engine::ProcessableAndProcessFunc NoteTriggerAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteTriggerAtomProcessor::processf);
}

void NoteTriggerAtomProcessor::processf(engine::Context const*) {
    auto* output = static_cast<engine::EventBuffer<engine::Event>*>(mOutport.getEventBuffer());
    // Clearing comes before the early return, so a chunk without usable input leaves no triggers
    // of the chunk before.
    output->clear();
    engine::EventBufferBase const* notes = mInport.getEventBuffer();
    // The record size is checked because the cast below reads each record as a NoteEvent; records
    // of another size give no triggers.
    if (notes == nullptr || notes->getRecordSize() != sizeof(engine::NoteEvent))
        return;
    for (unsigned i = 0; i < notes->getCount(); ++i) {
        auto const* note = static_cast<engine::NoteEvent const*>(notes->getRecord(i));
        if (note->type != engine::NoteEvent::NOTE_ON)
            continue;
        engine::Event trigger;
        trigger.time = note->time;
        output->addEvent(trigger);
    }
}

} // namespace mvr::common_atoms

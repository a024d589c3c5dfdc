/*
 * Turns the gate events of a chunk into note-ons and note-offs for a single held note. The key and
 * the velocity are read once per chunk, before the gate events are walked in order. mPlayingKey
 * carries the held key from chunk to chunk, with -1 for none, so a note can end in a later chunk
 * than it began.
 */
#include "src/main/model-cpp/atoms/notes/NoteGeneratorAtomProcessor.h"

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/NoteFilterProcessor.h"
#include "src/main/model-cpp/atoms/AtomInputs.h"

namespace mvr::common_atoms {

NoteGeneratorAtomProcessor::NoteGeneratorAtomProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc NoteGeneratorAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteGeneratorAtomProcessor::processf);
}

void NoteGeneratorAtomProcessor::processf(engine::Context const*) {
    auto* output = static_cast<engine::EventBuffer<engine::NoteEvent>*>(
        static_cast<engine::EventOutport*>(getOutport(0))->getEventBuffer());
    output->clear();
    // The mask keeps the key in 0..127 (128 becomes 0), so a held key can't be mistaken for the -1
    // that means none.
    int32_t key = lastIntValue(*this, 1) & 0x7F;
    float velocity = firstSampleValue(*this, 2);
    auto const* gate = dynamic_cast<engine::EventInport const*>(getInport(0));
    engine::EventBufferBase const* gates = gate ? gate->getEventBuffer() : nullptr;
    for (unsigned i = 0; gates != nullptr && i < gates->getCount(); ++i) {
        auto const* g = static_cast<engine::BoolEvent const*>(gates->getRecord(i));
        engine::NoteEvent from;
        // The value carried from the previous chunk acts at the chunk's start.
        from.time = g->time == INT32_MIN ? 0 : g->time;
        // A gate that opens again while a note is held changes nothing, and so does one that
        // closes with none held.
        if (g->value && mPlayingKey < 0) {
            output->addEvent(engine::NoteFilterProcessor::makeEvent(from, engine::NoteEvent::NOTE_ON, key, velocity));
            mPlayingKey = key;
        } else if (!g->value && mPlayingKey >= 0) {
            // The note-off takes the held key and not the current one, as the key input may have
            // changed since the note-on.
            output->addEvent(
                engine::NoteFilterProcessor::makeEvent(from, engine::NoteEvent::NOTE_OFF, mPlayingKey, 0.5f));
            mPlayingKey = -1;
        }
    }
}

} // namespace mvr::common_atoms

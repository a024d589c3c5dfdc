/*
 * Passes on one of two note streams, picked per block by the last value on inport 2. processf
 * first clears the output, then ends the passed notes when the switch has events or a kill is
 * pending, and finally feeds the selected stream through mPassed. Because those note-offs come
 * first, a key held in the old stream can start again in the new one.
 */
#include "src/main/cpp/processor/NoteSwitchProcessor.h"

#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

namespace engine {

NoteSwitchProcessor::NoteSwitchProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
    if (auto* out = static_cast<EventOutport*>(getOutport(0)))
        out->getEventBuffer()->reserve(PassedNoteKeys::OUTPUT_CAPACITY);
}

ProcessableAndProcessFunc NoteSwitchProcessor::chooseProcessFunc(ProcessableOptions*) {
    // The switch helpers use inport 2 without a null check, hence three inports are required
    // before processf is handed out.
    if (numInports() < 3 || numOutports() < 1)
        return {};
    return ProcessableAndProcessFunc::of(this, &NoteSwitchProcessor::processf);
}

void NoteSwitchProcessor::inportWasConnected(unsigned int index) {
    DynamicPortsProcessor::inportWasConnected(index);
    // Reconnecting a note stream can strand its notes; the flag has processf end them in the next
    // block. The switch inport does not set it.
    if (index <= 1)
        mKillPending = true;
}

EventBuffer<NoteEvent>& NoteSwitchProcessor::output() {
    return *static_cast<EventBuffer<NoteEvent>*>(static_cast<EventOutport*>(getOutport(0))->getEventBuffer());
}

void NoteSwitchProcessor::killAllPlayingNotes() {
    mPassed.killAll(output());
}

void NoteSwitchProcessor::passThroughEvent(NoteEvent const& event) {
    output().addEvent(event);
}

void NoteSwitchProcessor::processEvent(NoteEvent const& event) {
    mPassed.processEvent(event, output());
}

DiscreteParameterInport const* NoteSwitchProcessor::switchInport() const {
    // The ports do not change after construction; getInport is non-const only for writers.
    return static_cast<DiscreteParameterInport const*>(const_cast<NoteSwitchProcessor*>(this)->getInport(2));
}

unsigned int NoteSwitchProcessor::selectedInport() const {
    DiscreteParameterInport const* toggle = switchInport();
    EventBufferBase const* events = toggle->isConnected() ? toggle->getEventBuffer() : nullptr;
    if (events == nullptr || events->getCount() == 0)
        return 1;
    return static_cast<BoolEvent const*>(events->getRecord(events->getCount() - 1u))->value ? 1 : 0;
}

// Goes by the presence of events and does not compare values, so a switch event that repeats the
// current value also ends the passed notes.
bool NoteSwitchProcessor::switchChangedThisBlock() const {
    DiscreteParameterInport const* toggle = switchInport();
    return toggle->isConnected() && toggle->hasEventsInThisBlock();
}

bool NoteSwitchProcessor::needsInputThisBlock(unsigned int inportIndex) const {
    // While passed notes are marked, a kill is due or the switch has events, both streams count as
    // needed.
    if (mPassed.any() || mKillPending || switchChangedThisBlock())
        return true;
    return inportIndex == selectedInport();
}

// Audio thread.
void NoteSwitchProcessor::processf(Context const*) {
    unsigned int const selected = selectedInport();
    output().clear();
    if (switchChangedThisBlock() || mKillPending)
        killAllPlayingNotes();
    auto const* notes = static_cast<EventInport const*>(getInport(selected));
    EventBufferBase const* events = notes->isConnected() ? notes->getEventBuffer() : nullptr;
    unsigned const count = events ? events->getCount() : 0;
    for (unsigned i = 0; i < count; ++i)
        processEvent(*static_cast<NoteEvent const*>(events->getRecord(i)));
    mKillPending = false;
}

} // namespace engine

/*
 * Lets note events through or holds them back, decided once per block by the last value of the
 * switch. processf clears the output, ends the passed notes if it is closed or a kill is pending,
 * and while open hands the events to mPassed, which keeps the record of passed notes across
 * blocks.
 */
#include "src/main/cpp/processor/NoteMuteProcessor.h"

#include "src/main/cpp/core/Arguments.h"

namespace engine {

NoteMuteProcessor::NoteMuteProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const&)
    : FixedPortsProcessor(spec), mOut(12, PassedNoteKeys::OUTPUT_CAPACITY) {}

Inport* NoteMuteProcessor::getInport(unsigned int index) {
    if (index == 0)
        return &mNotes;
    return index == 1 ? &mSwitch : nullptr;
}

void NoteMuteProcessor::onMessage(unsigned int id, Arguments const* arguments) {
    if (id == MESSAGE_SET_INVERTED && arguments != nullptr && arguments->getCount() > 0)
        setInverted(arguments->getBool(0));
}

ProcessableAndProcessFunc NoteMuteProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &NoteMuteProcessor::processf);
}

// Notes of the former source may not get their note-offs any more. The flag leaves ending them to
// processf, which clears the output first, so note-offs written here would be lost.
void NoteMuteProcessor::inportWasConnected(unsigned int index) {
    if (index == 0)
        mKillPending = true;
}

void NoteMuteProcessor::killAllPlayingNotes() {
    mPassed.killAll(output());
}

void NoteMuteProcessor::passThroughEvent(NoteEvent const& event) {
    output().addEvent(event);
}

void NoteMuteProcessor::processEvent(NoteEvent const& event) {
    mPassed.processEvent(event, output());
}

// Audio thread.
void NoteMuteProcessor::processf(Context const*) {
    output().clear();
    EventBufferBase const* notes = mNotes.isConnected() ? mNotes.getEventBuffer() : nullptr;
    unsigned const count = notes ? notes->getCount() : 0;
    // Nothing let through since the last kill and nothing coming in: open or closed, the block passes
    // and ends nothing, so the switch need not be read.
    if (count == 0 && mPassed.marksNothing()) {
        mKillPending = false;
        return;
    }
    bool value = mDefaultValue;
    if (mSwitch.isConnected()) {
        EventBufferBase const* events = mSwitch.getEventBuffer();
        // With false and then true in one block, true rules the whole block, even the note events
        // before the change.
        if (events != nullptr && events->getCount() > 0)
            value = static_cast<BoolEvent const*>(events->getRecord(events->getCount() - 1u))->value;
    }
    if (value != mInverted) {
        // Done ahead of the new events, so that the kill does not end a note-on of this block.
        if (mKillPending)
            killAllPlayingNotes();
        for (unsigned i = 0; i < count; ++i)
            processEvent(*static_cast<NoteEvent const*>(notes->getRecord(i)));
    } else {
        killAllPlayingNotes();
    }
    mKillPending = false;
}

} // namespace engine

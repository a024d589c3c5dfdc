#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/processor/PassedNoteKeys.h"

#include <bitset>

namespace engine {

// Mutes a note stream (inport 0) by a bool (inport 1, or the default value while it carries none).
// Not inverted, true opens; inverted, false opens. Closing ends every note it let through with a
// note-off at the start of the block, and the input's later note-offs of those notes are dropped.
// Audio thread once built; setInverted also by message 0.
class NoteMuteProcessor : public FixedPortsProcessor<NoteMuteProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_INVERTED = 0;

    NoteMuteProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOut : nullptr; }
    Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 2; }
    unsigned int numOutports() const override { return 1; }
    bool isInportOptional(unsigned int) const override { return true; }
    void onMessage(unsigned int id, Arguments const* arguments) override;
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void inportWasConnected(unsigned int index) override;

    void setInverted(bool inverted) { mInverted = inverted; }
    bool isInverted() const { return mInverted; }
    void setDefaultValue(bool value) { mDefaultValue = value; }
    // Every passed note ends at the start of the next processed block.
    void allNotesOff() { mKillPending = true; }
    bool hasPlayingNotes() const { return mPassed.any(); }
    bool shouldPassThroughNote(int channel, int key) const { return mPassed.isPassed(channel, key); }
    void killAllPlayingNotes();
    void passThroughEvent(NoteEvent const& event);
    void processEvent(NoteEvent const& event);

    void processf(Context const* context);

private:
    EventBuffer<NoteEvent>& output() { return *static_cast<EventBuffer<NoteEvent>*>(mOut.getEventBuffer()); }

    EventInport mNotes;
    DiscreteParameterInport mSwitch;
    EventOutport mOut;
    PassedNoteKeys mPassed;
    bool mKillPending = false;
    bool mInverted = false;
    bool mDefaultValue = true;
};

} // namespace engine

#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/processor/PassedNoteKeys.h"

#include <bitset>

namespace engine {

class DiscreteParameterInport;

// Switches between two note streams (inport 0 while the bool of inport 2 is false, inport 1 while it is
// true or carries nothing). A switch ends every note it let through before the newly selected stream's
// events of that block. Ports from its ProcessorSpecification: 12, 12, 25 in; 12 out. Audio thread once built.
class NoteSwitchProcessor : public DynamicPortsProcessor {
public:
    NoteSwitchProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    bool isInportOptional(unsigned int) const override { return true; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void inportWasConnected(unsigned int index) override;

    void allNotesOff() { mKillPending = true; }
    bool isAllNotesOffPending() const { return mKillPending; }
    std::bitset<PassedNoteKeys::KEYS> getPlayingNotes() const { return mPassed.getUnion(); }
    bool hasPlayingNotes() const { return mPassed.any(); }
    bool shouldPassThroughNote(int channel, int key) const { return mPassed.isPassed(channel, key); }
    void killAllPlayingNotes();
    void passThroughEvent(NoteEvent const& event);
    void processEvent(NoteEvent const& event);
    // Whether the stream of inport 0 or 1 is read in this block.
    bool needsInputThisBlock(unsigned int inportIndex) const;

    void processf(Context const* context);

private:
    DiscreteParameterInport const* switchInport() const;
    // 0 or 1.
    unsigned int selectedInport() const;
    bool switchChangedThisBlock() const;
    EventBuffer<NoteEvent>& output();

    PassedNoteKeys mPassed;
    bool mKillPending = false;
};

} // namespace engine

// Chain selection: index limits, program changes, note-offs and sustain releases that follow the chain
// that got the note, and the renumbering when chains come and go.
#include "src/main/model-cpp/device/ChainSelection.h"

#include <gtest/gtest.h>

namespace {

using mvr::core::ChainSelection;

// Sets only the type and the key; every other field keeps what NoteEvent itself starts with.
engine::NoteEvent note(int type, int key) {
    engine::NoteEvent e;
    e.type = type;
    e.key = key;
    return e;
}

engine::NoteEvent midi(int status, int data1, int data2) {
    engine::NoteEvent e;
    e.type = engine::NoteEvent::WRAPPED_MIDI;
    // The status goes into the low byte, data1 into bits 8 to 15 and data2 above them, so
    // midi(0xB0, 64, 127) gives 0x7F40B0. Nothing is masked: each argument has to fit its byte, or
    // it spills into the next one.
    e.midi = status | (data1 << 8) | (data2 << 16);
    return e;
}

ChainSelection withChains(int count) {
    ChainSelection selection;
    // Each chain goes in at the end, so no chain is renumbered while the fixture is built. A count
    // of 0 leaves a selection without chains.
    for (int i = 0; i < count; ++i)
        selection.chainInserted(i);
    return selection;
}

TEST(ChainSelection, IndexValuesAreLimitedToTheChains) {
    ChainSelection selection = withChains(3);
    struct {
        int value;
        int chain;
    } const cases[] = {{7, 2}, {-5, 0}, {1, 1}, {2, 2}, {0, 0}};
    for (auto const& c : cases)
        EXPECT_EQ(selection.select(c.value), c.chain) << c.value;
    // Without chains there is no index to limit 0 to, so the answer is NONE and not 0.
    EXPECT_EQ(withChains(0).select(0), ChainSelection::NONE);
}

TEST(ChainSelection, ProgramChangesAreReadFromWrappedMidi) {
    EXPECT_EQ(ChainSelection::programChangeOf(midi(0xC0, 3, 0)), 3);
    // The low nibble of a status byte is the MIDI channel, so 0xC5 is a program change just as
    // 0xC0 is.
    EXPECT_EQ(ChainSelection::programChangeOf(midi(0xC5, 1, 0)), 1);
    EXPECT_EQ(ChainSelection::programChangeOf(midi(0xB0, 3, 0)), ChainSelection::NONE);
    EXPECT_EQ(ChainSelection::programChangeOf(note(engine::NoteEvent::NOTE_ON, 3)), ChainSelection::NONE);
}

TEST(ChainSelection, ANoteOffGoesToTheChainThatGotItsNoteOn) {
    ChainSelection selection = withChains(2);
    selection.select(0);
    EXPECT_EQ(selection.routeNoteEvent(note(engine::NoteEvent::NOTE_ON, 48)), 0);
    // Another chain becomes current between note-on and note-off: a note-off routed by the current
    // chain would answer 1 here.
    selection.select(1);
    EXPECT_EQ(selection.routeNoteOff(note(engine::NoteEvent::NOTE_OFF, 48)), 0);
    EXPECT_EQ(selection.getHeldCount(0), 0);
    // A second note-off, or one without a note-on, is dropped.
    EXPECT_EQ(selection.routeNoteOff(note(engine::NoteEvent::NOTE_OFF, 48)), ChainSelection::NONE);
    EXPECT_EQ(selection.routeNoteOff(note(engine::NoteEvent::NOTE_OFF, 50)), ChainSelection::NONE);
}

TEST(ChainSelection, ASustainReleaseGoesToTheChainThatGotThePress) {
    ChainSelection selection = withChains(3);
    selection.select(0);
    EXPECT_EQ(selection.routeMidiEvent(midi(0xB0, 64, 127)), 0);
    selection.select(2);
    EXPECT_EQ(selection.routeMidiEvent(midi(0xB0, 64, 100)), 0); // pressed again while held
    EXPECT_EQ(selection.routeMidiEvent(midi(0xB0, 64, 0)), 0);
    EXPECT_FALSE(selection.isSustainHeld());
    EXPECT_EQ(selection.routeMidiEvent(midi(0xB0, 64, 0)), 2);  // not held: the current chain
    EXPECT_EQ(selection.routeMidiEvent(midi(0xB0, 7, 100)), 2); // other controllers: the current chain
}

TEST(ChainSelection, InsertingAChainKeepsNoteOffsOnTheRenumberedChain) {
    ChainSelection selection = withChains(2);
    selection.select(1);
    selection.routeNoteEvent(note(engine::NoteEvent::NOTE_ON, 60));
    selection.routeMidiEvent(midi(0xB0, 64, 127));
    // Inserting at 0 moves chain 1 to index 2, and its held note 60 and the sustain record must
    // move with it.
    selection.chainInserted(0);
    EXPECT_EQ(selection.getChainCount(), 3);
    EXPECT_TRUE(selection.isHeldOn(2, 60));
    EXPECT_EQ(selection.getSustainChain(), 2);
    // Selects the new chain, so that the 2 expected below can come only from the renumbered
    // records.
    selection.select(0);
    EXPECT_EQ(selection.routeNoteOff(note(engine::NoteEvent::NOTE_OFF, 60)), 2);
    EXPECT_EQ(selection.routeMidiEvent(midi(0xB0, 64, 0)), 2);
}

TEST(ChainSelection, RemovingAChainForgetsItsNotesAndReleasesItsSustain) {
    ChainSelection selection = withChains(3);
    selection.select(1);
    selection.routeNoteEvent(note(engine::NoteEvent::NOTE_ON, 60));
    selection.routeMidiEvent(midi(0xB0, 64, 127));
    selection.select(2);
    selection.routeNoteEvent(note(engine::NoteEvent::NOTE_ON, 62));
    // Chain 1 takes note 60 and the sustain with it, while old chain 2 becomes chain 1 and still
    // gets the release of note 62.
    selection.chainRemoved(1);
    EXPECT_FALSE(selection.isSustainHeld());
    EXPECT_EQ(selection.routeNoteOff(note(engine::NoteEvent::NOTE_OFF, 60)), ChainSelection::NONE);
    EXPECT_EQ(selection.routeNoteOff(note(engine::NoteEvent::NOTE_OFF, 62)), 1);
    selection.chainsCleared();
    EXPECT_EQ(selection.getCurrentChain(), ChainSelection::NONE);
    EXPECT_EQ(selection.routeNoteEvent(note(engine::NoteEvent::NOTE_ON, 60)), ChainSelection::NONE);
}

} // namespace

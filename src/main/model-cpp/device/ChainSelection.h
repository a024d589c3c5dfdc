// Which chain of a chain selector gets which event. The index in force picks the chain for new notes;
// a note-off goes to the chain that got its note-on, and a sustain release to the chain that got the
// press, whatever was selected since. The bookkeeping follows chains being inserted and removed, so a
// renumbered chain keeps its notes. Selector nodes hold one each; audio thread (chain changes between
// chunks). Room for ROOM_FOR_CHAINS chains is made up front.
#pragma once

#include "src/main/include/engine/event/Events.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace mvr::core {

class ChainSelection {
public:
    static constexpr int NONE = -1;
    static constexpr int KEYS = 128;
    static constexpr size_t ROOM_FOR_CHAINS = 128;
    // MIDI sustain pedal: a control change (status 0xB_) of controller 64.
    static constexpr int SUSTAIN_CONTROLLER = 64;

    ChainSelection();

    // The program of a wrapped MIDI program change (status 0xC_), else NONE.
    static int programChangeOf(engine::NoteEvent const& event);

    int getChainCount() const { return int(mHeld.size()); }
    int getCurrentChain() const { return mCurrent; }
    // The current chain := value limited to the chains there are (NONE without chains).
    int select(int32_t value);

    // The chain each event goes to (NONE: dropped), with the bookkeeping of the note. A note-on is
    // recorded on the current chain; a note-off goes where its note-on went and ends it there; sustain
    // presses and releases follow the chain that got the press; other events go to the current chain.
    int routeNoteEvent(engine::NoteEvent const& event);
    int routeNoteOff(engine::NoteEvent const& event);
    int routeMidiEvent(engine::NoteEvent const& event);

    // Chain changes: inserted at index, removed at index, all removed.
    void chainInserted(int index);
    void chainRemoved(int index);
    void chainsCleared();

    int getChainOfKey(int key) const { return key >= 0 && key < KEYS ? mKeyMap[size_t(key)] : NONE; }
    bool isHeldOn(int chain, int key) const;
    int getHeldCount(int chain) const;
    bool isSustainHeld() const { return mSustainHeld; }
    int getSustainChain() const { return mSustainChain; }

private:
    struct HeldNotes {
        std::array<uint8_t, KEYS> keys{};
        uint16_t count = 0;
        std::bitset<KEYS> set;
    };

    bool isValid(int chain) const { return chain >= 0 && chain < getChainCount(); }

    int mCurrent = NONE;
    std::array<int32_t, KEYS> mKeyMap;
    std::vector<HeldNotes> mHeld;
    bool mSustainHeld = false;
    int mSustainChain = NONE;
};

} // namespace mvr::core

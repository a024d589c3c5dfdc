// The queues through which the application's live note inputs reach the engine: the computer keyboard
// and the on-screen keyboard (rings of 1024 note events each), one ring of 1024 timed packed messages per
// note input id 0 to 511 (what the note inputs pass on, MPE per-note kinds in bits 24-31), and the set of
// note input ids that join the omni input (512 bits).
//
// The MIDI provider connection's reader thread writes the keyboard rings and the set; the note inputs
// of the input ports write their rings (on the ports' reader threads and the provider's reader thread,
// all under midiInputSpinMutex, so one at a time); the audio thread reads them. Values from the
// application are checked here, at the boundary: an event whose key is outside 0 to 127 or whose
// channel is outside 0 to 15, and a raw message whose status or data bytes are malformed, is dropped
// and counted, so that it never reaches the engine's note-event checks. A full ring drops the newest
// entry and counts it. Nothing allocates after construction.
#pragma once

#include "src/main/cpp/midiserver/SpscRing.h"
#include "src/main/include/engine/event/Events.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mvr::core {

using MidiSystem::SpscRing;

struct TimedMidiMessage {
    int64_t time = 0;
    int32_t message = 0; // status in bits 0-7, data bytes in bits 8-15 and 16-23
};

class LiveNoteQueues {
public:
    static constexpr size_t ROOM = 1024;
    static constexpr int NOTE_INPUT_IDS = 512;

    using NoteRing = SpscRing<engine::NoteEvent, ROOM>;
    using MidiRing = SpscRing<TimedMidiMessage, ROOM>;

    // The process's queues.
    static LiveNoteQueues& get();

    // Writer side (the MIDI provider connection). False when the entry was dropped.
    bool queueComputerKeyboardEvent(engine::NoteEvent const& event);
    bool queueOnscreenKeyboardEvent(engine::NoteEvent const& event);
    bool queueNoteInputMessage(int noteInputId, int32_t message, int64_t time);
    void setNoteInputPartOfOmni(int noteInputId, bool part);

    // Reader side (the audio thread).
    NoteRing& getComputerKeyboard() { return mComputerKeyboard; }
    NoteRing& getOnscreenKeyboard() { return mOnscreenKeyboard; }
    // Null for an id outside 0 to 511.
    MidiRing* getNoteInput(int noteInputId);
    bool shouldNoteSourceBePartOfOmni(int noteInputId) const;
    uint64_t getRefusedFromApplication() const { return mRefused.load(std::memory_order_relaxed); }

    // For tests: empties every ring and the omni set.
    void reset();

    // Whether a note event of the application may enter the engine.
    static bool isAcceptable(engine::NoteEvent const& event);
    // Whether a raw MIDI message is a well-formed channel or system message.
    static bool isAcceptable(int32_t message);

private:
    LiveNoteQueues();

    NoteRing mComputerKeyboard;
    NoteRing mOnscreenKeyboard;
    std::unique_ptr<MidiRing[]> mNoteInputs;
    std::array<std::atomic<uint64_t>, NOTE_INPUT_IDS / 64> mOmni{};
    std::atomic<uint64_t> mRefused{0};
};

} // namespace mvr::core

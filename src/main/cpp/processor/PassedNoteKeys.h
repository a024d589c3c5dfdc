#pragma once

#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace engine {

// The keys a note gate has let through, per MIDI channel, so that closing or switching the gate ends
// exactly the notes it started and never emits a stray note-off. Audio thread only; allocates nothing.
class PassedNoteKeys {
public:
    static constexpr int CHANNELS = 16;
    static constexpr int KEYS = 128;
    // Room made up front in a gate's note output: every held note's note-off plus a block of input.
    static constexpr uint32_t OUTPUT_CAPACITY = 256;

    bool isPassed(int channel, int key) const;
    bool any() const;
    // True when nothing was let through since the last kill: killAll then emits nothing.
    bool marksNothing() const { return !mMarked; }
    // The union over all channels.
    std::bitset<KEYS> getUnion() const;

    // Note-on: a key already passed gets a note-off first, then it is marked and the note-on goes out.
    // Note-off: goes out and unmarks the key only when the key is marked. Wrapped MIDI and note chokes
    // always go out; other events only for a marked key. A note event with a channel or key outside
    // the MIDI range is dropped (wrapped MIDI is never looked up).
    void processEvent(NoteEvent const& event, EventBuffer<NoteEvent>& out);
    // A note-off at time 0 with velocity 1 for every marked key, then nothing is marked.
    void killAll(EventBuffer<NoteEvent>& out);

private:
    static bool inRange(NoteEvent const& event) {
        return event.channel >= 0 && event.channel < CHANNELS && event.key >= 0 && event.key < KEYS;
    }

    // Set with every key marked, cleared by killAll (which unmarks every key): while it is clear no key
    // is marked, so a closed gate that passed nothing since its last kill (every block while a track's
    // input is muted) and the questions whether any note sounds skip the scan of all channels. Ahead of
    // the keys, so that those questions read one cache line.
    bool mMarked = false;
    std::array<std::bitset<KEYS>, CHANNELS> mKeys;
};

} // namespace engine

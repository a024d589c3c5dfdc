// What every note merger of the routing shares: the set of sounding notes (16 channels of 128
// keys), the release of a set as note-offs at the start of a chunk, and the stable in-place sort of a
// chunk's note events by time. Audio thread; nothing here allocates (appending may grow an event
// buffer by doubling, as every event outport does).
#pragma once

#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <bitset>
#include <cstdint>
#include <vector>

namespace engine {
class EventOutport;
}

namespace mvr::core {

using NoteEventBuffer = engine::EventBuffer<engine::NoteEvent>;

// The port type of note event ports.
inline constexpr uint32_t NOTE_EVENT_PORT_TYPE = 12;
// The velocity of the note-offs that end notes left hanging by a routing change.
inline constexpr float RELEASE_VELOCITY = 0.5f;

class SoundingNotes {
public:
    static constexpr int CHANNELS = 16;
    static constexpr int KEYS = 128;

    bool test(int channel, int key) const { return mBits.test(index(channel, key)); }
    bool any() const { return mBits.any(); }
    void clear() { mBits.reset(); }
    // A note-on sets its (channel & 15, key), a note-off clears it; other events and keys outside 0 to
    // 127 leave the set as it is.
    void follow(engine::NoteEvent const& event);
    void followAll(NoteEventBuffer const& events);
    // Appends a note-off (time 0, velocity 0.5) for every sounding note, channels 0 to 15 and keys 0 to
    // 127 in that order, that `keep` (when given) does not hold; returns how many were appended.
    int appendReleases(NoteEventBuffer& out, SoundingNotes const* keep = nullptr) const;
    void setFrom(SoundingNotes const& other) { mBits = other.mBits; }
    void unite(SoundingNotes const& other) { mBits |= other.mBits; }

private:
    static size_t index(int channel, int key) { return size_t(channel & 15) * KEYS + size_t(key & 127); }
    std::bitset<CHANNELS * KEYS> mBits;
};

// Stable sort by event time, in place: insertion sort, for buffers that are in order but for a few
// events (note-offs put in front of one stream).
void sortNoteEventsByTime(NoteEventBuffer& events);
// Stable sort by event time through scratch, a merge sort for buffers of many streams. scratch is
// never grown here: when its reserved room is too small the insertion sort runs instead.
void sortNoteEventsByTime(NoteEventBuffer& events, std::vector<engine::NoteEvent>& scratch);
// Appends every event of in (none when in or its buffer is null) to out, in order.
void appendNoteEvents(NoteEventBuffer& out, engine::EventOutport const* in);
NoteEventBuffer* noteBufferOf(engine::EventOutport const* port);

} // namespace mvr::core

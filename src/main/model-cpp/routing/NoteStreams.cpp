/*
 * Tracks which notes sound in a stream, turns such a set into note-offs, and puts merged note
 * events back into time order. Appending streams or releases adds events at the end without regard
 * to their times, so a merged buffer needs a sort before it is read in order. Both sorts leave
 * events of equal time in the order they were appended: a release at time 0 precedes a new note at
 * time 0 only if it was appended first.
 */
#include "src/main/model-cpp/routing/NoteStreams.h"

#include "src/main/cpp/port/EventOutport.h"

#include <algorithm>

namespace mvr::core {

void SoundingNotes::follow(engine::NoteEvent const& event) {
    // index() masks the key with 127, so without this check key 128 would mark key 0 and key -1
    // would mark key 127.
    if (event.key < 0 || event.key >= KEYS)
        return;
    if (event.type == engine::NoteEvent::NOTE_ON)
        mBits.set(index(event.channel, event.key));
    else if (event.type == engine::NoteEvent::NOTE_OFF)
        mBits.reset(index(event.channel, event.key));
}

void SoundingNotes::followAll(NoteEventBuffer const& events) {
    for (unsigned i = 0; i < events.getCount(); ++i)
        follow(*events.getEvent(i));
}

int SoundingNotes::appendReleases(NoteEventBuffer& out, SoundingNotes const* keep) const {
    int appended = 0;
    if (!mBits.any())
        return 0;
    for (int channel = 0; channel < CHANNELS; ++channel) {
        for (int key = 0; key < KEYS; ++key) {
            if (!test(channel, key) || (keep != nullptr && keep->test(channel, key)))
                continue;
            engine::NoteEvent off;
            off.time = 0;
            off.type = engine::NoteEvent::NOTE_OFF;
            off.channel = channel;
            off.key = key;
            off.transition.value = RELEASE_VELOCITY;
            // A refused event is not counted, so the result can be smaller than the number of
            // notes to end. The set itself stays as it was; emptying it is left to the caller.
            if (out.addEvent(off) != engine::EventBufferBase::REFUSED)
                ++appended;
        }
    }
    return appended;
}

void sortNoteEventsByTime(NoteEventBuffer& events) {
    unsigned const count = events.getCount();
    for (unsigned i = 1; i < count; ++i) {
        if (events.getEvent(i - 1)->time <= events.getEvent(i)->time)
            continue;
        engine::NoteEvent const moving = *events.getEvent(i);
        unsigned j = i;
        // The strict comparison stops behind an event of equal time, which keeps the sort stable:
        // with times 0, 4, 9, 0 the last event moves in front of 4 but stays after the first 0.
        while (j > 0 && events.getEvent(j - 1)->time > moving.time) {
            *events.getEvent(j) = *events.getEvent(j - 1);
            --j;
        }
        *events.getEvent(j) = moving;
    }
}

namespace {

bool isInTimeOrder(NoteEventBuffer const& events) {
    for (unsigned i = 1; i < events.getCount(); ++i) {
        if (events.getEvent(i - 1)->time > events.getEvent(i)->time)
            return false;
    }
    return true;
}

} // namespace

void sortNoteEventsByTime(NoteEventBuffer& events, std::vector<engine::NoteEvent>& scratch) {
    size_t const count = events.getCount();
    if (count < 2 || isInTimeOrder(events))
        return;
    // The slower in-place sort is the price of not allocating on the audio thread.
    if (scratch.capacity() < count) {
        sortNoteEventsByTime(events);
        return;
    }
    scratch.resize(count); // within the reserved room: no allocation
    auto const earlier = [](engine::NoteEvent const& x, engine::NoteEvent const& y) { return x.time < y.time; };
    // Pointer steps from the first event treat the buffer as one contiguous array, so nothing may
    // be appended to it while the sort runs.
    engine::NoteEvent* from = events.getEvent(0);
    engine::NoteEvent* to = scratch.data();
    // Merges runs of 1, 2, 4 and so on, back and forth between buffer and scratch. Five events
    // take three passes; in the last, middle is 4 and end is clamped to 5. After an odd number of
    // passes the result lies in scratch and is copied back below.
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t start = 0; start < count; start += 2 * width) {
            size_t const middle = std::min(start + width, count);
            size_t const end = std::min(start + 2 * width, count);
            // std::merge takes the first range's event first on equal times: the sort stays stable.
            std::merge(from + start, from + middle, from + middle, from + end, to + start, earlier);
        }
        std::swap(from, to);
    }
    if (from != events.getEvent(0))
        std::copy(from, from + count, events.getEvent(0));
}

NoteEventBuffer* noteBufferOf(engine::EventOutport const* port) {
    // The cast is unchecked: the port has to be one that carries note events.
    return port != nullptr ? static_cast<NoteEventBuffer*>(port->getEventBuffer()) : nullptr;
}

void appendNoteEvents(NoteEventBuffer& out, engine::EventOutport const* in) {
    NoteEventBuffer const* events = noteBufferOf(in);
    if (events == nullptr)
        return;
    for (unsigned i = 0; i < events->getCount(); ++i)
        out.addEvent(*events->getEvent(i));
}

} // namespace mvr::core

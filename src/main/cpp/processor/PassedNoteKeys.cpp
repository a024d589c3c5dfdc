/*
 * Lets note events through while keeping one bit per channel and key for the notes that are
 * sounding behind the gate. processEvent updates the bits as it copies events to the output, and
 * killAll turns the bits still set into note-offs. The queries read the same bits, with mMarked as
 * a shortcut past the scan.
 */
#include "src/main/cpp/processor/PassedNoteKeys.h"

namespace engine {

bool PassedNoteKeys::isPassed(int channel, int key) const {
    if (channel < 0 || channel >= CHANNELS || key < 0 || key >= KEYS)
        return false;
    return mKeys[size_t(channel)].test(size_t(key));
}

bool PassedNoteKeys::any() const {
    if (!mMarked)
        return false;
    for (auto const& keys : mKeys)
        if (keys.any())
            return true;
    return false;
}

std::bitset<PassedNoteKeys::KEYS> PassedNoteKeys::getUnion() const {
    std::bitset<KEYS> all;
    if (!mMarked)
        return all;
    for (auto const& keys : mKeys)
        all |= keys;
    return all;
}

// Audio thread.
void PassedNoteKeys::processEvent(NoteEvent const& event, EventBuffer<NoteEvent>& out) {
    // Tested ahead of the range check, so these two types go out whatever their channel and key
    // hold.
    if (event.type == NoteEvent::WRAPPED_MIDI || event.type == NoteEvent::NOTE_CHOKE) {
        out.addEvent(event);
        return;
    }
    if (!inRange(event))
        return;
    auto& keys = mKeys[size_t(event.channel)];
    size_t const key = size_t(event.key);
    switch (event.type) {
    case NoteEvent::NOTE_ON:
        if (keys.test(key)) {
            // The copy keeps the new note's time and is added first, so the old note ends before
            // the key starts again.
            NoteEvent off = event;
            off.type = NoteEvent::NOTE_OFF;
            out.addEvent(off);
        }
        keys.set(key);
        mMarked = true;
        out.addEvent(event);
        break;
    case NoteEvent::NOTE_OFF:
        if (keys.test(key)) {
            // mMarked stays set even when this was the last key; killAll is what clears it, so
            // any() may still have to scan and find nothing.
            keys.reset(key);
            out.addEvent(event);
        }
        break;
    default:
        if (keys.test(key))
            out.addEvent(event);
        break;
    }
}

// Audio thread.
void PassedNoteKeys::killAll(EventBuffer<NoteEvent>& out) {
    if (!mMarked)
        return;
    mMarked = false;
    for (int channel = 0; channel < CHANNELS; ++channel) {
        auto& keys = mKeys[size_t(channel)];
        if (keys.none())
            continue;
        for (int key = 0; key < KEYS; ++key) {
            if (!keys.test(size_t(key)))
                continue;
            NoteEvent off;
            off.time = 0;
            off.type = NoteEvent::NOTE_OFF;
            off.channel = channel;
            off.key = key;
            off.transition.value = 1.0f;
            off.flagA = 0;
            out.addEvent(off);
        }
        keys.reset();
    }
}

} // namespace engine

/*
 * Decodes packed MIDI words into note starts, stops and expression updates, which NoteStates
 * writes into the outport's note event buffer. processMidiEvent splits a word into status, channel
 * and data; the handlers keep a set of held keys per channel, which decides which notes a note off
 * or a channel-wide value reaches. Transpose and timbre are also stored per channel, so that notes
 * started later take them over. NoteStates has a buffer to write to only between beforeProcess and
 * afterProcess, so events have to arrive between the two.
 */
#include "src/main/cpp/core/MidiToNoteConverter.h"

#include "src/main/cpp/port/EventOutport.h"

namespace engine {

namespace {

// The cast is unchecked: the outport's event buffer must hold NoteEvents.
EventBuffer<NoteEvent>* noteBufferOf(EventOutport& outport) {
    return static_cast<EventBuffer<NoteEvent>*>(outport.getEventBuffer());
}

inline unsigned statusOf(int32_t midi) {
    return unsigned(midi) & 0xFF;
}
// From 0xF0 up the low four bits belong to the status itself, so such messages count as channel 0.
inline unsigned channelOf(int32_t midi) {
    return statusOf(midi) >= 0xF0 ? 0 : statusOf(midi) & 0x0F;
}
inline unsigned data1Of(int32_t midi) {
    return (unsigned(midi) >> 8) & 0x7F;
}
inline unsigned data2Of(int32_t midi) {
    return (unsigned(midi) >> 16) & 0x7F;
}
inline unsigned kindOf(int32_t midi) {
    return (unsigned(midi) >> 24) & 0x7F;
}
// data1 holds the low seven bits, data2 the high seven: 0 and 64 give 8192, the middle of 0 to
// 16383.
inline unsigned fourteenBits(int32_t midi) {
    return data1Of(midi) | data2Of(midi) << 7;
}

} // namespace

void MidiToNoteConverter::beforeProcess(Context const* context, EventOutport& outport) {
    mNoteStates.beforeProcess(*noteBufferOf(outport), context);
}

void MidiToNoteConverter::afterProcess(Context const* context, EventOutport& outport) {
    mNoteStates.afterProcess(*noteBufferOf(outport), context);
}

void MidiToNoteConverter::updateHeldKeys(time_fx1616 time, int32_t type, unsigned channel, float value) {
    std::bitset<128> const& held = mHeld.at(channel);
    for (unsigned key = 0; key < 128; ++key)
        if (held.test(key))
            mNoteStates.updateParameter(time, type, int(channel), int(key), value, false);
}

void MidiToNoteConverter::processMidiEvent(EventOutport& outport, MidiEvent const& event) {
    int32_t const midi = event.midi;
    unsigned const s = statusOf(midi) & 0xF0;
    unsigned const c = channelOf(midi);
    unsigned const k = data1Of(midi);
    unsigned const v = data2Of(midi);
    if (s == 0x90) {
        // In MIDI a note on with velocity 0 means note off.
        if (v > 0)
            processNoteOn(outport, event.time, c, k, NoteStates::mapVelocity(int(v)));
        else
            processNoteOff(outport, event.time, c, k, 0.0f);
        return;
    }
    if (s == 0x80) {
        processNoteOff(outport, event.time, c, k, NoteStates::mapVelocity(int(v)));
        return;
    }
    switch (kindOf(midi)) {
    case 0:
        if (s == 0xA0)
            processNotePressure(outport, event.time, c, k, float(v) * 0.007874016f);
        else if (statusOf(midi) < 0xF0)
            sendWrappedMidiEvent(outport, event);
        break;
    case 1: { // channel transpose: signed 14-bit, 1/128 semitone
        int n = int(fourteenBits(midi));
        // Bit 13 is the sign: data bytes 0 and 127 give 16256, less 16384 is -128, which is -1
        // semitone.
        if (n & 0x2000)
            n -= 0x4000;
        float const value = float(n) / 128.0f;
        mTranspose.at(c) = value;
        updateHeldKeys(event.time, NoteEvent::TRANSPOSE, c, value);
        break;
    }
    case 4: { // channel timbre
        // The middle value 8192 maps to 0 and 0 maps to -1; the top value 16383 stays just below
        // 1.
        float const value = float(int(fourteenBits(midi)) - 8192) / 8192.0f;
        mTimbre.at(c) = value;
        updateHeldKeys(event.time, NoteEvent::TIMBRE, c, value);
        break;
    }
    // Scaled by 1/16383, so full scale is 1. The value is not stored, so it reaches only keys held
    // now, not notes started later.
    case 5: // channel pressure
        updateHeldKeys(event.time, NoteEvent::PRESSURE, c, float(fourteenBits(midi)) * 6.103888e-05f);
        break;
    default:
        break;
    }
}

void MidiToNoteConverter::processNoteOn(EventOutport&, time_fx1616 time, unsigned channel, unsigned key,
                                        float velocity) {
    std::bitset<128>& held = mHeld.at(channel);
    // A key struck again while held is stopped first, so each start is paired with a stop; that
    // stop carries the new velocity.
    if (held.test(key))
        mNoteStates.stopNote(time, int(channel), int(key), velocity);
    held.set(key);
    mNoteStates.startNote(time, int(channel), int(key), velocity);
    // Immediate updates give the new note its channel's values without a ramp. The plain index is
    // in range because at() has already checked the channel.
    if (mTranspose[channel] != 0)
        mNoteStates.updateParameter(time, NoteEvent::TRANSPOSE, int(channel), int(key), mTranspose[channel], true);
    if (mTimbre[channel] != 0)
        mNoteStates.updateParameter(time, NoteEvent::TIMBRE, int(channel), int(key), mTimbre[channel], true);
}

void MidiToNoteConverter::processNoteOff(EventOutport&, time_fx1616 time, unsigned channel, unsigned key,
                                         float velocity) {
    std::bitset<128>& held = mHeld.at(channel);
    // A note off for a key that is not held emits nothing, so a stop never goes out without a
    // start.
    if (!held.test(key))
        return;
    mNoteStates.stopNote(time, int(channel), int(key), velocity);
    held.reset(key);
}

void MidiToNoteConverter::processNotePressure(EventOutport&, time_fx1616 time, unsigned channel, unsigned key,
                                              float pressure) {
    mHeld.at(channel); // range check of the message's channel
    // One update, addressed to the message's channel, for every channel that holds the key.
    for (unsigned held = 0; held < 16; ++held)
        if (mHeld[held].test(key))
            mNoteStates.updateParameter(time, NoteEvent::PRESSURE, int(channel), int(key), pressure, false);
}

// Goes straight into the outport's buffer, past NoteStates, leaving held keys and pending ramp
// ends as they are.
void MidiToNoteConverter::sendWrappedMidiEvent(EventOutport& outport, MidiEvent const& event) {
    NoteEvent note;
    note.time = event.time;
    note.type = NoteEvent::WRAPPED_MIDI;
    note.channel = int32_t(channelOf(event.midi));
    note.key = 0;
    note.midi = event.midi;
    noteBufferOf(outport)->addEvent(note);
}

} // namespace engine

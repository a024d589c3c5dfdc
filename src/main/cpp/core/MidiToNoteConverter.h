// Turns MIDI messages (and note calls from plug-ins) into note events, keeps the held notes per channel
// and forwards per-channel expressions (transpose, timbre, pressure) to every held note.
// Per chunk: beforeProcess, then the events in time order, then afterProcess. Audio thread only.
#pragma once

#include "src/main/cpp/core/NoteStates.h"
#include "src/main/include/engine/event/Events.h"

#include <array>
#include <bitset>

namespace engine {

class Context;
class EventOutport;

class MidiToNoteConverter {
public:
    MidiToNoteConverter() = default;

    void beforeProcess(Context const* context, EventOutport& outport);
    void processMidiEvent(EventOutport& outport, MidiEvent const& event);
    // Velocity and pressure already 0..1. A key above 127 or a channel above 15 throws std::out_of_range.
    void processNoteOn(EventOutport& outport, time_fx1616 time, unsigned channel, unsigned key, float velocity);
    void processNoteOff(EventOutport& outport, time_fx1616 time, unsigned channel, unsigned key, float velocity);
    void processNotePressure(EventOutport& outport, time_fx1616 time, unsigned channel, unsigned key, float pressure);
    // A note event of type 7 carrying the whole MIDI word.
    void sendWrappedMidiEvent(EventOutport& outport, MidiEvent const& event);
    void afterProcess(Context const* context, EventOutport& outport);

    bool isHeld(unsigned channel, unsigned key) const { return mHeld.at(channel).test(key); }
    float getChannelTranspose(unsigned channel) const { return mTranspose.at(channel); }
    float getChannelTimbre(unsigned channel) const { return mTimbre.at(channel); }
    NoteStates& getNoteStates() { return mNoteStates; }

private:
    // updateParameter for every key held on the channel, in ascending key order.
    void updateHeldKeys(time_fx1616 time, int32_t type, unsigned channel, float value);

    std::array<std::bitset<128>, 16> mHeld{};
    std::array<float, 16> mTranspose{};
    std::array<float, 16> mTimbre{};
    NoteStates mNoteStates;
};

} // namespace engine

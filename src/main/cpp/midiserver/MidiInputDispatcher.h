// Where the MIDI arriving at one input port goes. Each input port object owns one; its ALSA reader
// thread (or, for simulated input, the provider's reader thread) hands it every parsed message through
// the three entry points, which hold the process-wide midiInputSpinMutex for their whole run, so
// dispatching is serialised across all ports.
//
// Clock, start, continue, stop and song position go to the port's clock-slave buffer; notes and control
// changes the application asked to see as key presses go to it as note and control-change records;
// messages a direct-input expression accepts go to DIRECT_MIDI_INPUT_MAPPING_EVENTS; the rest goes to
// the application as records on MIDI_RECEIVER_QUEUE (system-exclusive as kind 0, short messages as kind
// 1). While isLearningMappings is set, notes and control changes go to the application instead.
// Real-time bytes never reach the application. The port's MIDI event expressions (message 29 of the
// provider connection) are held here too.
//
// Real-time: the entry points never block beyond the spin mutex; records and payloads of up to 255 bytes
// come from the lock-free pools.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "src/main/cpp/midiserver/MidiClockSlaveBuffer.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/NoteInput.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <vector>

namespace MidiSystem {

// Shared by every dispatcher; the provider's reader thread takes it too while it changes what the
// dispatchers read.
extern base::core::SpinMutex midiInputSpinMutex;

// Set while the user assigns controls: notes and control changes go to the application. Provider
// message 19.
extern std::atomic<bool> isLearningMappings;

// A message that a port's direct-input expression accepted, for the direct MIDI input mappings.
struct DirectMidiInputMappingEvent {
    int64_t time = 0;
    int32_t port = 0;
    int32_t message = 0;
};

static constexpr size_t DIRECT_MIDI_INPUT_MAPPING_EVENTS_SIZE = 1024;

// Written by the dispatchers under midiInputSpinMutex; read once per audio block by the document.
extern SpscRing<DirectMidiInputMappingEvent, DIRECT_MIDI_INPUT_MAPPING_EVENTS_SIZE> DIRECT_MIDI_INPUT_MAPPING_EVENTS;

// Writer side; a full ring drops the event and counts it.
void sendDirectMidiInputMappingEvent(int32_t port, int32_t message, int64_t time);
// Reader side (one reader): moves up to `max` events, oldest first, into `events`; returns how many.
int32_t getDirectMidiInputMappingEvents(DirectMidiInputMappingEvent* events, int32_t max);

class MidiInputDispatcher : public base::core::NonCopyable {
public:
    explicit MidiInputDispatcher(int32_t port) : mPort(port) {}
    ~MidiInputDispatcher();

    // `time` is nanoseconds of the realtime clock.
    void onShortMessage(int32_t message, int64_t time);
    // `data` holds the whole message, 0xF0 to 0xF7; copied.
    void onSysexMessage(uint8_t const* data, int32_t length, int64_t time);
    // 0xF8, 0xFA, 0xFB or 0xFC.
    void onRealtimeMessage(uint8_t byte, int64_t time);

    // Provider reader thread. Creates the matchers on first use and appends the expression.
    void addMidiEventExpression(MidiEventExpressionRef const& expression);
    // Provider reader thread. Makes expression `index` a direct input; ignored when the port has no
    // matchers or no such expression.
    void addDirectMidiInputMatcher(int32_t index);
    // The matchers, or null before the first expression.
    base::core::SmartPtr<MidiEventMatchers> getDirectMidiEventMatchers() const;
    // True when a direct-input expression evaluates to non-zero on {time 0, message}.
    bool isDirectMidiInputMapping(int32_t message) const;

    // Note inputs; provider reader thread. Each change is made under midiInputSpinMutex, and what it
    // replaces is freed after the lock is released. Lookups find the first note input with the id; one
    // the port does not have throws an IOException "Note Input ID not found: " and the id.
    void addNoteInput(int32_t id);
    // Ignores an id the port does not have.
    void removeNoteInput(int32_t id);
    void setNoteInputFilter(int32_t id, int32_t count, std::unique_ptr<CheckAndMatchMask[]> pairs);
    void setNoteInputKeyMap(int32_t id, std::unique_ptr<int8_t[]> map);
    void setNoteInputVelocityMap(int32_t id, std::unique_ptr<int8_t[]> map);
    void setNoteInputConsumesEvents(int32_t id, bool flag);
    void assignPolyphonicAftertouchToExpression(int32_t id, int32_t channel, int32_t expression, int32_t parameter);
    void setUseExpressiveMidi(int32_t id, bool enabled, int32_t masterChannel, int32_t pitchBendRange);
    void sendRawMidiEvent(int32_t id, int32_t status, int32_t data1, int32_t data2);
    // Under midiInputSpinMutex (or on the only thread that changes the list).
    NoteInput& getNoteInput(int32_t id) const;
    NoteInput* getNoteInputThatWantsToProcessEvent(int32_t message) const;

    // Provider reader thread; under midiInputSpinMutex. A channel outside 0 to 15, or a key or controller
    // outside 0 to 127, is ignored (the application's bytes must not end the engine).
    void setShouldSendKeyPressAndReleaseForNote(int32_t key, int32_t channel, bool flag);
    void setShouldSendKeyPressAndReleaseForControlChange(int32_t controller, int32_t channel, bool flag);

    MidiClockSlaveBuffer& getClockSlave() { return mClockSlave; }
    int32_t getPort() const { return mPort; }

private:
    void pushReceived(int32_t kind, int32_t value, uint8_t const* data, int32_t length, int64_t time);
    // Clock (F8), start, continue and stop (FA to FC, the whole message) into the clock-slave rings;
    // false for any other message.
    bool addClockEvent(int32_t message, int64_t time);
    // A note on with velocity 0 is a note off.
    void pushNoteKeyPress(int32_t message, int64_t time);

    int32_t const mPort;
    // Replaced whole (a copy made outside the lock) so that no dispatch ever sees it reallocate.
    std::vector<NoteInput*> mNoteInputs;
    // Indexed by channel, then by key or controller; changed under midiInputSpinMutex.
    std::bitset<128> mNoteKeyPress[16];
    std::bitset<128> mControlChangeKeyPress[16];
    MidiClockSlaveBuffer mClockSlave;
    // Set once, on the reader thread, under midiInputSpinMutex; read by the entry points under it.
    base::core::SmartPtr<MidiEventMatchers> mMatchers;
};

} // namespace MidiSystem

// Where the MIDI arriving at one input port goes. Each input port object owns one; its ALSA reader
// thread (or, for simulated input, the provider's reader thread) hands it every parsed message through
// the three entry points, which hold the process-wide midiInputSpinMutex for their whole run, so
// dispatching is serialised across all ports.
//
// Received messages go to the application as records on MIDI_RECEIVER_QUEUE: system-exclusive
// messages as kind 0, short messages as kind 1. Real-time bytes (clock, start, continue, stop) never
// reach the application. The port's MIDI event expressions (message 29 of the provider connection) are
// held here too.
//
// Real-time: the entry points never block beyond the spin mutex; records and payloads of up to 255 bytes
// come from the lock-free pools.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"

#include <cstdint>

namespace MidiSystem {

// Shared by every dispatcher.
extern base::core::SpinMutex midiInputSpinMutex;

class MidiInputDispatcher : public base::core::NonCopyable {
public:
    explicit MidiInputDispatcher(int32_t port) : mPort(port) {}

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

    int32_t getPort() const { return mPort; }

private:
    void pushReceived(int32_t kind, int32_t value, uint8_t const* data, int32_t length, int64_t time);

    int32_t const mPort;
    // Set once, on the reader thread, under midiInputSpinMutex; read by the entry points under it.
    base::core::SmartPtr<MidiEventMatchers> mMatchers;
};

} // namespace MidiSystem

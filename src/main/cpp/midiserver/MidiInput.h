// The base of MIDI input port objects: one per input port number that the application or a track has
// used. Created on the MIDI provider's reader thread, opened and closed on its sender thread (and closed
// by the reader when the application's connection ends); a port object lives until the process ends.
// Each owns the dispatcher that routes what arrives at its port.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"

#include <cstdint>

class MidiProvider;

namespace MidiSystem {

class MidiInput : public base::core::NonCopyable {
public:
    MidiInput(base::core::String const& name, MidiProvider* provider, int32_t port)
        : mName(name), mDispatcher(port), mProvider(provider) {}
    virtual ~MidiInput() = default;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // Forgets the open state without closing.
    virtual void wasClosed() = 0;

    // Hands the message of the three values, each masked to 8 bits, to the dispatcher, stamped now.
    void simulateMidiInput(int32_t status, int32_t data1, int32_t data2);

    // Index of the first ALSA input port named `name`, or -1. On the thread that refreshes the lists or
    // under the back-end's lock.
    static int getIndexForMidiInDevice(base::core::String const& name);

    base::core::String const& getName() const { return mName; }
    MidiInputDispatcher& getDispatcher() { return mDispatcher; }
    MidiProvider* getProvider() const { return mProvider; }

private:
    base::core::String mName;
    MidiInputDispatcher mDispatcher;
    MidiProvider* mProvider;
};

} // namespace MidiSystem

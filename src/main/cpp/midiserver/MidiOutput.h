// The base of MIDI output port objects: one per output port number that the application or a track has
// used. Created on the MIDI provider's reader thread; opened, closed and fed on its sender thread. A port
// object lives until the process ends.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstdint>

class MidiProvider;

namespace MidiSystem {

class MidiOutput : public base::core::NonCopyable {
public:
    MidiOutput(base::core::String const& name, MidiProvider* provider) : mName(name), mProvider(provider) {}
    virtual ~MidiOutput() = default;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // A packed message (status in bits 0-7, data bytes in bits 8-15 and 16-23); time in nanoseconds of
    // the realtime clock, 0 for as soon as possible.
    virtual void sendShortMessage(int32_t message, int64_t time) = 0;
    // `data` is a TemporaryAllocator block of length + 1 bytes. An output that schedules by time itself
    // (hasRealtimeSystemSequencer) takes it over and returns it once sent; the others, which only such an
    // output calls when the message is due, write it before returning and leave the block to the caller.
    virtual void sendSysexMessage(uint8_t* data, int32_t length, int64_t time) = 0;
    virtual void flush() = 0;
    // True when the output schedules messages by their time itself.
    virtual bool hasRealtimeSystemSequencer() = 0;
    virtual void wasClosed() = 0;

    // Index of the first ALSA output port named `name`, or -1. On the thread that refreshes the lists or
    // under the back-end's lock.
    static int getIndexForMidiDevice(base::core::String const& name);

    base::core::String const& getName() const { return mName; }
    MidiProvider* getProvider() const { return mProvider; }

private:
    base::core::String mName;
    MidiProvider* mProvider;
};

} // namespace MidiSystem

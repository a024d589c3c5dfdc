#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/Thread.h"

#include <cstdint>
#include <vector>

class MidiProviderConnection;

namespace MidiSystem {
class MidiInput;
}

// "MIDI Server Reader": reads the application's messages one at a time, in order, and performs each
// before reading the next. Every field of a message is read before any is checked, so the stream stays
// aligned whatever the checks decide. It ends when the application closes the connection (closing every
// open input port first); any other failure ends the process while the connection is running.
class MidiProviderConnectionReaderThread : public base::core::Thread {
public:
    static constexpr int32_t MAX_SYSEX_LENGTH = 8192;

    // `input` and `output` are the socket's streams; both are wrapped little-endian. The output is
    // held, not written.
    MidiProviderConnectionReaderThread(MidiProviderConnection* connection, base::core::InputStream* input,
                                       base::core::OutputStream* output);

    void run() override;

    // Reads one message and performs it. An undefined type (or expression kind) ends the process;
    // stream failures are thrown.
    void readMessage();
    // The type of the last complete message, -1 before the first.
    int32_t getLastMessageType() const { return mLastMessageType; }

    // Closes every input port object that is open (directly, not through the sender).
    static void closeOpenInputs();

private:
    void readSysexMessage();
    // An int32 count, then that many strings.
    std::vector<base::core::String> readStrings();
    // The object of input port `port`, or null (no object, or a port outside 0 to 127).
    static MidiSystem::MidiInput* inputPortObject(int32_t port);
    // The same, null also for a note input id outside 0 to 511.
    static MidiSystem::MidiInput* noteInputPortObject(int32_t port, int32_t id);
    // Messages 22 to 28: one note event (time 0, channel 0) into the keyboard's ring.
    static void queueKeyboardEvent(int32_t type, int32_t key, float value);
    [[noreturn]] void failOnUnknownType(int32_t type);

    MidiProviderConnection* mConnection;
    base::core::SmartPtr<base::core::InputStream> mInput;
    base::core::SmartPtr<base::core::OutputStream> mOutput;
    int32_t mLastMessageType = -1;
    // A system-exclusive payload and the zero behind it.
    uint8_t mSysexBuffer[MAX_SYSEX_LENGTH + 1];
};

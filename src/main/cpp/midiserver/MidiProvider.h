// The MIDI provider: the engine's end of the MIDI provider connection to the application.
//
// Three threads serve the connection: "MIDI Client" (this thread, the writer loop that reports received
// MIDI and port lists), "MIDI Server Reader" (reads the application's messages) and "Midi Sender Thread"
// (opens and closes ports and sends MIDI out). Two lock-free queues of MidiProviderMessage records feed
// the writer and the sender; two process-wide semaphores pace them: the engine posts both, the sender's
// first, at the end of every audio chunk (and the engine configuration's idle work does while no engine
// runs), so MIDI is exchanged once per chunk without the audio thread ever touching a socket.
//
// Life: created by the engine's entry on the connected socket after the service handshake, start()ed at
// once, deleted at the end of main. The destructor stops the writer loop, shuts the socket down (which
// ends the reader) and joins all three threads. The per-port tables of port objects and their use
// counts live here too.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Object.h"
#include "base/core/Semaphore.h"
#include "base/core/Socket.h"
#include "base/core/String.h"
#include "base/core/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MidiProviderConnection;

namespace MidiSystem {
class MidiInput;
class MidiOutput;
class MidiEventMatchers;
class MidiClockSlaveBuffer;
} // namespace MidiSystem

// Posting both wakes the connection's threads: the sender loop and the writer loop.
extern base::core::Semaphore senderThreadSemaphore;
extern base::core::Semaphore receiverThreadSemaphore;
// Posted by the provider thread when its writer loop has returned.
extern base::core::Semaphore midiProviderStoppedSemaphore;

// 4096 records each; any number of producers, one consumer (the sender loop, the writer loop).
extern base::core::ConcurrentQueue MIDI_SENDER_QUEUE;
extern base::core::ConcurrentQueue MIDI_RECEIVER_QUEUE;

// Port objects by port number, null until the port is first used; created on the reader thread, opened
// and closed on the sender thread.
extern std::atomic<MidiSystem::MidiInput*> MIDI_IN_DEVICES[128];
extern std::atomic<MidiSystem::MidiOutput*> MIDI_OUT_DEVICES[128];
extern std::atomic<int32_t> MIDI_IN_PORT_USE_COUNTS[128];
extern std::atomic<int32_t> MIDI_OUT_PORT_USE_COUNTS[128];

// Milliseconds of the realtime clock at the last port-list check; written by the writer loop only.
extern std::atomic<int64_t> lastMidiDeviceCheckTime;
// Set when the connected hardware changed; cleared by the writer loop's next port-list check.
extern std::atomic<bool> midiDeviceRefreshRequested;

class MidiProvider : public base::core::Thread {
public:
    explicit MidiProvider(base::core::SmartPtr<base::core::Socket> socket);
    ~MidiProvider() override;

    // Provider thread: connects (starting the reader and the sender), runs the writer loop until it
    // ends, then posts midiProviderStoppedSemaphore.
    void run() override;

    // Stops the writer loop and waits until run() has returned. Not on the provider thread.
    void forceCloseStreams();

    MidiProviderConnection* getConnection() const { return mConnection.get(); }
    // The provider that new port objects are given; null while none exists.
    static MidiProvider* getInstance() { return sInstance.load(std::memory_order_acquire); }

private:
    bool wasStarted() const { return getThreadId() != base::core::ThreadId(); }

    static std::atomic<MidiProvider*> sInstance;

    base::core::SmartPtr<base::core::Socket> mSocket;
    std::unique_ptr<MidiProviderConnection> mConnection;
    // Whether the stop of run() has been waited for (by forceCloseStreams or the destructor).
    bool mStopSeen = false;
};

// Posts senderThreadSemaphore, then receiverThreadSemaphore. Real-time safe (two sem_post calls).
void wakeUpMidiThreads();
// Asks the writer loop to look at the port lists (the connected hardware changed). Any thread.
void scheduleRefreshMidiDevices();

// Use counting of ports; ports outside 0 to 127 are ignored. The first use of a port creates its port
// object when it has none and queues its opening; the last release queues its closing. A release of a
// port that is not in use is ignored. Any thread.
void midiInPortIncRef(base::core::String const& name, int32_t port);
void midiInPortDecRef(int32_t port);
void midiOutPortIncRef(base::core::String const& name, int32_t port);
void midiOutPortDecRef(int32_t port);

// Queue MIDI for an output port (the payload is copied); the time is nanoseconds of the realtime clock,
// 0 for as soon as possible. A record that finds the queue full is dropped. Any thread; real-time safe
// for payloads up to 255 bytes.
void midiSendMessage(int32_t port, int32_t packedMessage, int64_t time);
void midiSysexMessage(int32_t port, uint8_t const* data, int32_t length, int64_t time);

// The port object for `name`, stored in the port's table entry: a dummy port for a dummy name, else an
// ALSA raw MIDI port (whose opening fails while no listed port has the name); every output is wrapped in
// a MidiOutputQueue. A port number outside 0 to 127 ends the process.
MidiSystem::MidiInput* createMidiInputDevice(base::core::String const& name, int32_t port, MidiProvider* provider);
MidiSystem::MidiOutput* createMidiOutputDevice(base::core::String const& name, int32_t port, MidiProvider* provider);

// Publishes the matchers of input port `port` for the direct MIDI input mappings (replacing what was
// published before); null withdraws them. Published matchers must no longer change: message 31 publishes
// a copy. What is replaced stays held by the provider until its last other holder lets go, and is then
// freed by releaseRetiredDirectMidiInputMatchers, so a reader's release never frees. Ports outside 0 to
// 127 are ignored. Provider threads (not the audio thread: it takes a mutex and allocates).
void publishDirectMidiInputMatchers(int32_t port, base::core::SmartPtr<MidiSystem::MidiEventMatchers> matchers);
// A new reference to the matchers published for input port `port`, or null. Any thread; wait-free and
// allocation-free (the direct mappings call it on the audio thread).
base::core::SmartPtr<MidiSystem::MidiEventMatchers> getDirectMidiInputMatchers(int32_t port);
// Frees the replaced matchers that nobody holds any more; returns how many. Provider threads: each
// publication and each turn of the sender loop.
int32_t releaseRetiredDirectMidiInputMatchers();

// The clock-slave buffer of input port `port`, or null when the port has no object (or lies outside 0 to
// 127). The buffer lives as long as the port object, that is until the process ends.
MidiSystem::MidiClockSlaveBuffer* getMidiClockSlave(int32_t port);

// Lower-case hexadecimal, two digits per byte, pairs separated by one blank.
base::core::String dataToHex(uint8_t const* bytes, int32_t count);

// The MIDI provider connection on its socket: the writer loop (run, on the provider's "MIDI Client"
// thread), the reader thread and the sender thread. The running flag is set from construction until
// exit(), forceCloseStreams() or destruction clears it; the writer and sender loops test it each time
// they wake. Destruction wakes and joins the reader and the sender; the socket must have been shut
// down before (MidiProvider does) so that the reader's blocking read returns.
#pragma once

#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/Socket.h"
#include "base/core/String.h"

#include <atomic>
#include <vector>

class MidiProvider;
class MidiProviderConnectionReaderThread;
class MidiSenderThread;

class MidiProviderConnection {
public:
    explicit MidiProviderConnection(MidiProvider* provider);
    ~MidiProviderConnection();
    MidiProviderConnection(MidiProviderConnection const&) = delete;
    MidiProviderConnection& operator=(MidiProviderConnection const&) = delete;

    // Stores the socket; creates and starts the reader thread, then the sender thread (replacing, and
    // joining, those of an earlier connect).
    void connect(base::core::SmartPtr<base::core::Socket> socket);
    // The writer loop: until the running flag is cleared or a write fails (the application closed the
    // connection), wait on receiverThreadSemaphore, check the port lists, send the received MIDI, flush.
    void run();
    // The sender loop: until the running flag is cleared, wait on senderThreadSemaphore and perform the
    // queued records; then close every open output port.
    void runSenderThread();

    // When running: clears the flag, wakes both loops and joins the reader and the sender.
    void exit();
    // Clears the running flag only.
    void forceCloseStreams() { mRunning.store(false, std::memory_order_release); }
    bool isRunning() const { return mRunning.load(std::memory_order_acquire); }

    MidiProvider* getProvider() const { return mProvider; }

    // One turn of each loop, also for tests: the port-list check, the writing of every queued received
    // record (each record is deleted, also when the write throws), and the performing of every queued
    // sender record.
    void checkPortLists(base::core::OutputStream* out);
    static void sendReceivedMidi(base::core::OutputStream* out);
    static void performSenderQueue();

private:
    // The names to report when they changed since the last list; false when nothing changed.
    bool collectChangedPortLists(std::vector<base::core::String>& inputNames,
                                 std::vector<base::core::String>& outputNames);
    void joinThreads();

    base::core::SmartPtr<base::core::Socket> mSocket;
    MidiProvider* mProvider;
    base::core::SmartPtr<MidiProviderConnectionReaderThread> mReaderThread;
    base::core::SmartPtr<MidiSenderThread> mSenderThread;
    std::atomic<bool> mRunning{true};
};

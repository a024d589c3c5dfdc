/*
 * Thread whose body is the connection's sender loop; it keeps a raw pointer, so the connection
 * must outlive it.
 */
#include "src/main/cpp/midiserver/MidiSenderThread.h"

#include "src/main/cpp/midiserver/MidiProviderConnection.h"

MidiSenderThread::MidiSenderThread(MidiProviderConnection* connection)
    : Thread(base::core::String("Midi Sender Thread"), 2), mConnection(connection) {}

void MidiSenderThread::run() {
    mConnection->runSenderThread();
}

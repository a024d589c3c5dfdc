#pragma once

#include "base/core/Thread.h"

class MidiProviderConnection;

// "Midi Sender Thread": runs the connection's sender loop.
class MidiSenderThread : public base::core::Thread {
public:
    explicit MidiSenderThread(MidiProviderConnection* connection);
    void run() override;

private:
    MidiProviderConnection* mConnection;
};

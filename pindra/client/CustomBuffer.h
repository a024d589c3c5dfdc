#pragma once

#include "base/core/Object.h"

namespace pindra::client {

class Client;

// Changes that another part of the engine batches itself and adds just before the client's reduction
// buffer is emptied, so that they join the same outgoing request. The owner registers it with
// Client::addCustomBuffer. Object-manager thread only.
class CustomBuffer : public base::core::Object {
public:
    // Does not register itself.
    explicit CustomBuffer(Client* client) noexcept : mClient(client) {}
    ~CustomBuffer() override;

    // Runs inside Client::emptyBufferIntoQueue; records its changes through the client's send operations.
    virtual void sendChanges() = 0;

    // The client is going away: from now on nothing refers back to it.
    void clientIsShuttingDown() noexcept { mClient = nullptr; }
    void removeFromClient();

    Client* getClient() const noexcept { return mClient; }

private:
    Client* mClient;
};

} // namespace pindra::client

#pragma once

#include "pindra/core/ObjectManagerListener.h"

namespace pindra::client {

class Client;

// Ties a client to the composite changes of its replica's object manager: their ends flush the
// reduction buffer while the request thread is idle, and the manager's end stops the client. The
// framework names the two composite notifications aboutToBeginCompositeChange and
// finishedCompositeChange. Object-manager thread only.
class ClientObjectManagerListener : public pindra::core::ObjectManagerAdapter {
public:
    explicit ClientObjectManagerListener(Client* client) noexcept : mClient(client) {}

    void aboutToBeginCompositeChange(pindra::core::ObjectManager* manager) override;
    void finishedCompositeChange(pindra::core::ObjectManager* manager) override;
    void aboutToTerminate(pindra::core::ObjectManager* manager) override;

private:
    Client* mClient;
};

} // namespace pindra::client

#pragma once

#include "pindra/core/User.h"

namespace pindra::client {

class Client;

// A user of a replica's object manager: the client itself, or another user of the application's model
// as the application announced it. It never creates a lock; the application grants locks.
// Object-manager thread only.
class ClientUser : public pindra::core::User {
public:
    ClientUser(base::core::String const& name, int id, Client* client) : User(name, id), mClient(client) {}

    // The lock this user holds on the element with its count raised by one, otherwise null (also when
    // nobody holds one).
    pindra::core::Lock* requestLock(pindra::core::ModelElement const* element) override;
    void releaseLock(pindra::core::Lock* lock) override;

    Client* getClient() const noexcept { return mClient; }

private:
    Client* mClient;
};

} // namespace pindra::client

// The actions a client posts to its replica's object manager. Each runs once on the object-manager
// thread inside a composite change; destroying an action drops what it holds.
#pragma once

#include "base/core/Exception.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ObjectManagerAction.h"

#include <memory>

namespace pindra::protocol {
class LoginSucceededResponse;
} // namespace pindra::protocol

namespace pindra::client {

class Client;

// Adds the users of the login reply, registers the client's listener and calls init().
class InitObjectManagerAction : public pindra::core::ObjectManagerAction {
public:
    InitObjectManagerAction(Client* client, pindra::protocol::LoginSucceededResponse* reply);
    ~InitObjectManagerAction() override;
    void execute(pindra::core::ObjectManager* manager) override;

private:
    Client* mClient;
    base::core::SmartPtr<pindra::protocol::LoginSucceededResponse> mReply;
};

// Applies one message of the application, then gives back its flow-control permits.
class ProcessResponseAction : public pindra::core::ObjectManagerAction {
public:
    ProcessResponseAction(Client* client, pindra::core::ModelObject* message);
    ~ProcessResponseAction() override;
    // The permits go back also when applying throws: otherwise two failed messages would leave the
    // response thread waiting for ever. The exception goes on to the object manager's event handling.
    void execute(pindra::core::ObjectManager* manager) override;

private:
    base::core::SmartPtr<Client> mClient;
    base::core::SmartPtr<pindra::core::ModelObject> mMessage;
};

// The client's shutdown() after a stop was requested.
class ShutdownAction : public pindra::core::ObjectManagerAction {
public:
    explicit ShutdownAction(Client* client);
    ~ShutdownAction() override;
    void execute(pindra::core::ObjectManager* manager) override;

private:
    base::core::SmartPtr<Client> mClient;
};

// The client's connectionBroken() with a copy of the exception that broke the connection.
class ConnectionBrokenAction : public pindra::core::ObjectManagerAction {
public:
    // Takes ownership of the copy.
    ConnectionBrokenAction(Client* client, base::core::Exception* copy);
    ~ConnectionBrokenAction() override;
    void execute(pindra::core::ObjectManager* manager) override;

private:
    Client* mClient;
    base::core::SmartPtr<base::core::Exception> mException;
};

// Does nothing: running it opens and closes one composite change, whose end flushes the reduction
// buffer when the request thread is idle.
class NoAction : public pindra::core::ObjectManagerAction {
public:
    void execute(pindra::core::ObjectManager*) override {}
};

} // namespace pindra::client

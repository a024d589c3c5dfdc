/*
 * Defers client calls to the object-manager thread: an action stores its client and payload until
 * execute() passes them to one client method. The two actions that carry messages empty them on
 * destruction, whether or not they ran.
 */
#include "pindra/client/ClientActions.h"

#include "pindra/client/Client.h"
#include "src/main/model-cpp/requests/LoginSucceededResponse.h"

namespace pindra::client {

InitObjectManagerAction::InitObjectManagerAction(Client* client, pindra::protocol::LoginSucceededResponse* reply)
    : mClient(client), mReply(reply) {}

InitObjectManagerAction::~InitObjectManagerAction() {
    // Runs before mReply is released, so the pointer is still valid here.
    Client::releaseMessage(mReply.get());
}

void InitObjectManagerAction::execute(pindra::core::ObjectManager*) {
    mClient->initObjectManager(mReply.get());
}

ProcessResponseAction::ProcessResponseAction(Client* client, pindra::core::ModelObject* message)
    : mClient(client), mMessage(message) {}

// Also when the action never ran: the message is not used after this.
ProcessResponseAction::~ProcessResponseAction() {
    Client::releaseMessage(mMessage.get());
}

void ProcessResponseAction::execute(pindra::core::ObjectManager*) {
    // Declared before the call so that its destructor runs on return and on a throw alike. An
    // action destroyed without running gives back no permit.
    struct ReturnPermits {
        Client* client;
        ~ReturnPermits() { client->messageApplied(); }
    } returnPermits{mClient.get()};
    mClient->processResponse(mMessage.get());
}

ShutdownAction::ShutdownAction(Client* client) : mClient(client) {}

ShutdownAction::~ShutdownAction() = default;

void ShutdownAction::execute(pindra::core::ObjectManager*) {
    mClient->shutdown();
}

ConnectionBrokenAction::ConnectionBrokenAction(Client* client, base::core::Exception* copy)
    : mClient(client), mException(copy) {}

ConnectionBrokenAction::~ConnectionBrokenAction() = default;

void ConnectionBrokenAction::execute(pindra::core::ObjectManager*) {
    // The reference is into the copy this action owns, so it is valid only while the action lives.
    mClient->connectionBroken(*mException);
}

} // namespace pindra::client

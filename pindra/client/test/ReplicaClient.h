// A real client whose replica is installed without a login, for tests that hand the peer's messages to
// it themselves and apply them on its object-manager thread.
#pragma once

#include "base/core/String.h"
#include "pindra/client/Client.h"
#include "pindra/client/ServerConnection.h"
#include "pindra/core/ObjectManagerAction.h"

#include <functional>
#include <utility>

namespace clienttest {

// Carries nothing: no message travels, and applying a request never writes.
class UnconnectedServerConnection : public pindra::protocol::ServerConnection {
public:
    pindra::io::ObjectInput* getObjectInput() const override { return nullptr; }
    pindra::io::ObjectOutput* getObjectOutput() const override { return nullptr; }
    void close() override {}
    void initConnection(base::core::InputStream*, base::core::OutputStream*) override {}
};

class ReplicaClient : public pindra::client::Client {
public:
    explicit ReplicaClient(pindra::core::Model* model)
        : Client(new UnconnectedServerConnection, base::core::String(), base::core::String(), model) {}
    using Client::installReplica;

    // Runs the function on the object-manager thread and waits for it.
    void onManagerThread(std::function<void()> function) {
        pindra::core::FunctionObjectManagerAction action(std::move(function));
        getObjectManager()->exec(&action);
    }
};

} // namespace clienttest

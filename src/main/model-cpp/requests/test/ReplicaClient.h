// A real client whose replica is installed without a login, for tests that hand the peer's messages to
// it themselves and apply them on its object-manager thread.
#pragma once

#include "pindra/client/Client.h"
#include "pindra/client/ServerConnection.h"

namespace requestreplica {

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
};

} // namespace requestreplica

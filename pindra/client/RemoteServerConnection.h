#pragma once

#include "base/core/Socket.h"
#include "pindra/client/ServerConnection.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinaryObjectOutput.h"

namespace pindra::client {

// The server connection over a TCP socket to the application. The socket layer refuses a loopback
// listener that belongs to another user before the connection is handed out; the bytes are those of
// the compact-binary encoding over the protocol model.
class RemoteServerConnection : public pindra::protocol::ServerConnection {
public:
    explicit RemoteServerConnection(base::core::Socket* socket);
    ~RemoteServerConnection() override;

    // Constructs the connection (a subclass with the socket constructor: create<EngineConnection>(socket)),
    // then runs its most derived initConnection before it returns, so a subclass's set-up precedes any
    // message.
    template <typename Connection = RemoteServerConnection>
    static base::core::SmartPtr<Connection> create(base::core::Socket* socket) {
        base::core::SmartPtr<Connection> connection(new Connection(socket));
        connection->initConnection(socket->getInputStream().get(), socket->getOutputStream().get());
        return connection;
    }
    // An empty host is the local host. Passes on the socket layer's IOException.
    static base::core::SmartPtr<RemoteServerConnection> create(base::core::String const& host, unsigned int port);

    pindra::io::ObjectInput* getObjectInput() const override { return mObjectInput.get(); }
    pindra::io::ObjectOutput* getObjectOutput() const override { return mObjectOutput.get(); }
    void close() override;
    void initConnection(base::core::InputStream* in, base::core::OutputStream* out) override;

    base::core::Socket* getSocket() const { return mSocket.get(); }

private:
    base::core::SmartPtr<base::core::Socket> mSocket;
    base::core::SmartPtr<pindra::core::CompactBinaryObjectInput> mObjectInput;
    base::core::SmartPtr<pindra::core::CompactBinaryObjectOutput> mObjectOutput;
};

} // namespace pindra::client

// The engine's end of one model connection: the protocol over a socket to the application, announced by
// the connection-kind byte before the first message.
#pragma once

#include "base/core/Socket.h"
#include "pindra/client/RemoteServerConnection.h"

namespace mvr::core {

class EngineServerConnection : public pindra::client::RemoteServerConnection {
public:
    // The connection kind the engine writes first on every model connection.
    static constexpr int CONNECTION_KIND = 1;

    explicit EngineServerConnection(base::core::Socket* socket);

    // Writes the kind byte and sets up the compact-binary input and output over the socket's streams.
    static base::core::SmartPtr<EngineServerConnection> create(base::core::Socket* socket);
    // Creates the socket first (the empty host is the local host); passes on its IOException.
    static base::core::SmartPtr<EngineServerConnection> create(base::core::String const& host, unsigned int port);

    void initConnection(base::core::InputStream* in, base::core::OutputStream* out) override;
};

} // namespace mvr::core

/*
 * Sets up one model connection from the engine to the application: a socket is opened or taken
 * over, and a single kind byte tells the application what follows.
 */
#include "app/engine/EngineServerConnection.h"

namespace mvr::core {

EngineServerConnection::EngineServerConnection(base::core::Socket* socket) : RemoteServerConnection(socket) {}

base::core::SmartPtr<EngineServerConnection> EngineServerConnection::create(base::core::Socket* socket) {
    return RemoteServerConnection::create<EngineServerConnection>(socket);
}

base::core::SmartPtr<EngineServerConnection> EngineServerConnection::create(base::core::String const& host,
                                                                            unsigned int port) {
    base::core::SmartPtr<base::core::Socket> socket = base::core::Socket::create(host, port);
    return create(socket.get());
}

void EngineServerConnection::initConnection(base::core::InputStream* in, base::core::OutputStream* out) {
    // Must precede the base call, which sets up the protocol's own streams, so that the kind byte
    // comes first.
    out->writeByte(CONNECTION_KIND);
    RemoteServerConnection::initConnection(in, out);
}

} // namespace mvr::core

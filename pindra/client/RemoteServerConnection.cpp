/*
 * Builds a connection over a socket: the host and port form opens the socket and hands it to the
 * header's template, which constructs the object and then calls initConnection to set up the
 * decoder and encoder. The constructor alone only stores the socket, so the object streams are not
 * usable before that call.
 */
#include "pindra/client/RemoteServerConnection.h"

#include "pindra/core/ReadOptions.h"
#include "pindra/protocol/ProtocolModel.h"

namespace pindra::client {

RemoteServerConnection::RemoteServerConnection(base::core::Socket* socket) : mSocket(socket) {}

RemoteServerConnection::~RemoteServerConnection() {
    // The encoder and decoder go before the socket because they were built over its streams.
    mObjectOutput = nullptr;
    mObjectInput = nullptr;
    mSocket = nullptr;
}

base::core::SmartPtr<RemoteServerConnection> RemoteServerConnection::create(base::core::String const& host,
                                                                            unsigned int port) {
    base::core::SmartPtr<base::core::Socket> socket = base::core::Socket::create(host, port);
    // The local pointer keeps the socket alive until the connection holds its own reference.
    return create(socket.get());
}

void RemoteServerConnection::close() {
    mSocket->close();
}

void RemoteServerConnection::initConnection(base::core::InputStream* in, base::core::OutputStream* out) {
    // Bound to the protocol model, so that only protocol classes are ever decoded from the peer.
    mObjectInput = new pindra::core::CompactBinaryObjectInput(in, pindra::protocol::ProtocolModel::getInstance(),
                                                              pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    mObjectOutput = new pindra::core::CompactBinaryObjectOutput(out);
}

} // namespace pindra::client

// The client socket of every local connection to the desktop application, and the service handshake
// that selects what the connection is for. The application is always the server; we connect, say which
// service we want (by name or by the id the application assigned), and then speak that service's own
// protocol over the socket's buffered streams (8192 bytes each way, big-endian).
//
// One thread may read while another writes; close() from a third thread wakes a blocked reader. The
// socket owns its streams; a stream taken from a socket is used only while the socket exists.
//
// The application's port is an ordinary local TCP port that any user of the machine could bind first.
// Before a connection to a loopback address is handed out, the kernel's socket tables are asked who owns
// the listening end; a listener of another user is refused. The bytes on the wire are not affected.
#pragma once

#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/socket.h>

namespace base::core {

class ConnectionClosedException : public IOException {
public:
    ConnectionClosedException() : IOException(String()) {}
    ConnectionClosedException* clone() const override { return new ConnectionClosedException(); }
};

class Socket;

class SocketInputStream : public AbstractInputStream {
public:
    explicit SocketInputStream(Socket* socket);
    size_t readBytes(uint8_t* dst, size_t maxCount) override;
    size_t numBytesAvailable() const override;
    void close() override;

private:
    Socket* mSocket;
};

class SocketOutputStream : public OutputStream {
public:
    explicit SocketOutputStream(Socket* socket);
    void writeBytes(uint8_t const* data, size_t count) override;
    void close() override;

private:
    Socket* mSocket;
};

class Socket : public Object {
public:
    static SmartPtr<Socket> create(String const& host, unsigned int port);
    // Tries "localhost", then "127.0.0.1", then "::1".
    static SmartPtr<Socket> createLocal(unsigned int port);

    Socket() = default;
    explicit Socket(int fd);
    ~Socket() override;

    void connect(String const& host, int port);

    SmartPtr<InputStream> getInputStream() { return mInputStream; }
    SmartPtr<OutputStream> getOutputStream() { return mOutputStream; }

    // One recv; throws ConnectionClosedException when the peer has closed the connection.
    size_t readData(uint8_t* dst, size_t maxCount);
    void writeData(uint8_t const* data, size_t count);
    size_t numBytesAvailable() const;

    String getHost() const { return mHost; }
    int getPort() const { return mPort; }
    bool isClosed() const { return mFd == -1 || mClosed; }

    // Stops the traffic but keeps the descriptor, so that a reader blocked on another thread returns
    // instead of reading from a reused descriptor; effectiveClose() or the destructor releases it.
    void close();
    void closeInput();
    void closeOutput();
    void effectiveClose();

private:
    friend class SocketInputStream;
    friend class SocketOutputStream;

    void createStreams();

    SmartPtr<InputStream> mInputStream;
    SmartPtr<OutputStream> mOutputStream;
    int32_t mFd = -1;
    String mHost;
    int32_t mPort = -1;
    // Set by whichever thread closes first: a connection's sending and receiving threads may both close it.
    std::atomic<bool> mClosed{true};
};

// The service handshake on a connected socket; throws IOException when the service is refused.
class ServiceConnection {
public:
    static constexpr int32_t MAGIC = 0x6962E344;
    static constexpr uint8_t SELECT_BY_NAME = 2;
    static constexpr uint8_t SELECT_BY_ID = 3;

    static void connect(Socket* socket, int id);
    static void connect(Socket* socket, String const& first, String const& second);
};

// The owner check of loopback connections, through the kernel's tables /proc/net/tcp and /proc/net/tcp6.
// The listening end of our connection is the table row whose local end is our remote end and whose
// remote end is our local end; its uid column is the uid of the process that listens.
namespace loopback_peer {

bool isLoopback(sockaddr_storage const& address);
// The kernel's text of an address and port in those tables, for example "0100007F:1F90".
std::string formatTableAddress(sockaddr_storage const& address);
// The uid of the row with those two ends in the table text, -1 when there is none.
int64_t findOwnerUid(std::string const& tableText, sockaddr_storage const& rowLocal, sockaddr_storage const& rowRemote);
// Throws IOException unless the table names ownUid as the owner of the peer of our connection.
void checkOwner(std::string const& tableText, sockaddr_storage const& ourLocal, sockaddr_storage const& ourRemote,
                uint32_t ownUid, int port);
// The same for a connected descriptor, with the tables of this machine and our own uid; connections to
// addresses that are not loopback pass unchecked.
void checkConnectedSocket(int fd, int port);

} // namespace loopback_peer

} // namespace base::core

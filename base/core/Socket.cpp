/*
 * Provides a TCP client socket with buffered streams, the request that selects a service on it,
 * and a check of who owns the other end of a loopback connection. Socket::create() resolves and
 * connects, has loopback_peer verify the peer, and only then builds the streams for that
 * connection. Reads and writes pass from the buffered streams through SocketInputStream and
 * SocketOutputStream to readData() and writeData(). ServiceConnection::connect() uses those
 * streams and must finish before the caller exchanges its own data. The streams only shut down
 * their direction; the Socket owns the descriptor.
 */
#include "base/core/Socket.h"

#include "base/core/Process.h"
#include "base/core/StringBuilder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace base::core {

namespace {

constexpr size_t SOCKET_BUFFER_SIZE = 8192;

// Counts what the kernel holds for the descriptor. Bytes already drawn into a BufferedInputStream
// are not included, and 0 does not tell a quiet peer from one that has closed.
size_t bytesWaiting(int fd) {
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0)
        throw IOException(String("ioctlsocket error."));
    return static_cast<size_t>(count);
}

} // namespace

// --- streams ---------------------------------------------------------------------------------------------

SocketInputStream::SocketInputStream(Socket* socket) : AbstractInputStream(TextEncoding::getUTF8(), BIG), mSocket(socket) {}

size_t SocketInputStream::readBytes(uint8_t* dst, size_t maxCount) {
    return mSocket->readData(dst, maxCount);
}

size_t SocketInputStream::numBytesAvailable() const {
    return bytesWaiting(mSocket->mFd);
}

// Shuts down only the reading direction, since the descriptor belongs to the Socket and the output
// stream may still use it. Clearing mSocket makes a second call do nothing.
void SocketInputStream::close() {
    if (mSocket) {
        if (mSocket->mFd != -1)
            shutdown(mSocket->mFd, SHUT_RD);
        mSocket = nullptr;
    }
}

SocketOutputStream::SocketOutputStream(Socket* socket) : OutputStream(TextEncoding::getUTF8(), BIG), mSocket(socket) {}

void SocketOutputStream::writeBytes(uint8_t const* data, size_t count) {
    if (!mSocket)
        throw IOException(String("Socket output stream has been closed"));
    mSocket->writeData(data, count);
}

// Ends the sending direction, so the peer sees the end of the stream after the data already sent,
// while replies can still be read.
void SocketOutputStream::close() {
    if (mSocket) {
        if (mSocket->mFd != -1)
            shutdown(mSocket->mFd, SHUT_WR);
        mSocket = nullptr;
    }
}

// --- socket ----------------------------------------------------------------------------------------------

SmartPtr<Socket> Socket::create(String const& host, unsigned int port) {
    // createLocal() calls back into create() with non-empty hosts, so this detour happens at most
    // once.
    if (host.isEmpty())
        return createLocal(port);
    SmartPtr<Socket> socket(new Socket());
    socket->connect(host, static_cast<int>(port));
    return socket;
}

// connect() tries a single address, and "localhost" may resolve to a family the server does not
// listen on, so both literal addresses follow. Each attempt uses a new Socket. A refusal by the
// owner check is an IOException too and also leads on to the next address. Only when all three
// fail are their messages joined.
SmartPtr<Socket> Socket::createLocal(unsigned int port) {
    String localhostError;
    String ipv4Error;
    String ipv6Error;
    try {
        return create(String("localhost"), port);
    } catch (IOException const& e) {
        localhostError = e.getMessage();
    }
    try {
        return create(String("127.0.0.1"), port);
    } catch (IOException const& e) {
        ipv4Error = e.getMessage();
    }
    try {
        return create(String("::1"), port);
    } catch (IOException const& e) {
        ipv6Error = e.getMessage();
    }
    StringBuilder message;
    message + "Could not create local client socket for port " + port + ":\n";
    message + "Could not connect to 127.0.0.1: " + ipv4Error + "\n";
    message + "Could not connect to localhost: " + localhostError + "\n";
    message + "Could not connect to ::1: " + ipv6Error + "\n";
    throw IOException(String(message));
}

// Takes over the descriptor, which the destructor closes. With -1 the socket starts out closed but
// still has stream objects.
Socket::Socket(int fd) : mFd(fd), mClosed(fd == -1) {
    createStreams();
}

// Releases the descriptor that close() has merely shut down.
Socket::~Socket() {
    if (mFd != -1)
        ::close(mFd);
    mFd = -1;
}

void Socket::createStreams() {
    mInputStream = new BufferedInputStream(new SocketInputStream(this), SOCKET_BUFFER_SIZE);
    mOutputStream = new BufferedOutputStream(new SocketOutputStream(this), SOCKET_BUFFER_SIZE);
}

// Resolves the host, connects, checks the peer and then creates the streams. Each failure after
// the socket exists releases the descriptor before throwing. As a side effect, SIGPIPE is ignored
// for the whole process.
void Socket::connect(String const& host, int port) {
    mHost = host;
    mPort = port;

    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    // getaddrinfo returns its own error codes, hence gai_strerror rather than the system error.
    // AF_UNSPEC admits both IPv4 and IPv6 results.
    int resolveError = getaddrinfo(host.getStdString().c_str(), std::to_string(port).c_str(), &hints, &results);
    if (resolveError != 0)
        throw IOException(String(gai_strerror(resolveError)));

    // Only the first result is tried, on purpose: no retries and no further addresses.
    addrinfo const* first = results;
    mFd = ::socket(first->ai_family, first->ai_socktype, first->ai_protocol);
    if (mFd == -1) {
        freeaddrinfo(results);
        mClosed = true;
        throw IOException(String(StringBuilder("Could not create socket: ") + getSystemError()));
    }
    mClosed = false;
    // A write to a connection the peer has closed must give an error, not end the process.
    signal(SIGPIPE, SIG_IGN);

    int connected = ::connect(mFd, first->ai_addr, first->ai_addrlen);
    freeaddrinfo(results);
    if (connected != 0) {
        // Taken before effectiveClose(), because closing the descriptor may change the system
        // error.
        String reason = getSystemError();
        effectiveClose();
        throw IOException(String(StringBuilder("Could not connect: ") + reason));
    }
    try {
        // Must come before any byte is exchanged, so that a refused peer never receives the
        // request.
        loopback_peer::checkConnectedSocket(mFd, port);
    } catch (IOException const&) {
        effectiveClose();
        throw;
    }
    createStreams();
}

size_t Socket::readData(uint8_t* dst, size_t maxCount) {
    // recv of 0 bytes returns 0 as well, which must not pass for the peer's close.
    if (maxCount == 0)
        return 0;
    // Blocks until something arrives and may return less than maxCount. A result of 0 here means
    // that the peer ended its sending side, which gets its own exception type so that callers can
    // tell it from an error.
    ssize_t count = recv(mFd, dst, maxCount, 0);
    if (count == 0)
        throw ConnectionClosedException();
    if (count < 0)
        throw IOException(String("Error reading from socket"));
    return static_cast<size_t>(count);
}

// send may accept only part of the data. If it takes 6000 of 10000 bytes, the next round sends the
// remaining 4000 from offset 6000.
void Socket::writeData(uint8_t const* data, size_t count) {
    int32_t sent = 0;
    while (static_cast<size_t>(sent) < count) {
        ssize_t result = send(mFd, data + sent, count - static_cast<size_t>(sent), 0);
        if (result < 0)
            throw IOException(String(StringBuilder("Error writing to socket: ") + getSystemError()));
        sent += static_cast<int32_t>(result);
    }
}

size_t Socket::numBytesAvailable() const {
    return bytesWaiting(mFd);
}

// Shuts down both directions, which also wakes a thread blocked in recv, but keeps the descriptor
// until destruction. Its number therefore cannot be reused for another file while a thread still
// works with it.
void Socket::close() {
    if (mFd != -1)
        shutdown(mFd, SHUT_RDWR);
    mClosed = true;
}

void Socket::closeInput() {
    if (mFd != -1)
        shutdown(mFd, SHUT_RD);
}

void Socket::closeOutput() {
    if (mFd != -1)
        shutdown(mFd, SHUT_WR);
}

// Gives the descriptor back at once; connect() uses it for attempts that failed. Resetting mFd
// keeps the destructor from closing the number a second time.
void Socket::effectiveClose() {
    if (mFd != -1)
        ::close(mFd);
    mFd = -1;
    mClosed = true;
}

// --- handshake -------------------------------------------------------------------------------------------

namespace {

void finishHandshake(OutputStream* out, InputStream* in) {
    // The request may still sit in the output buffer. Without the flush, the server would wait for
    // it while this side waits for the reply.
    out->flush();
    uint8_t reply = in->readByte();
    if (reply == 0)
        return;
    // Reply 1 is followed by the server's error text, which becomes the exception's message; any
    // value other than 0 or 1 breaks the protocol.
    if (reply == 1)
        throw IOException(in->readBinaryString());
    throw IOException(String("Unexpected response from server"));
}

} // namespace

// Sends the magic number, the selector byte and the id, in that order, then blocks until the
// server has answered.
void ServiceConnection::connect(Socket* socket, int id) {
    SmartPtr<OutputStream> out = socket->getOutputStream();
    SmartPtr<InputStream> in = socket->getInputStream();
    out->writeInt32(MAGIC);
    out->writeByte(SELECT_BY_ID);
    out->writeInt32(id);
    finishHandshake(out.get(), in.get());
}

void ServiceConnection::connect(Socket* socket, String const& first, String const& second) {
    SmartPtr<OutputStream> out = socket->getOutputStream();
    SmartPtr<InputStream> in = socket->getInputStream();
    out->writeInt32(MAGIC);
    out->writeByte(SELECT_BY_NAME);
    // The two strings are told apart only by their order.
    out->writeBinaryString(first);
    out->writeBinaryString(second);
    finishHandshake(out.get(), in.get());
}

// --- owner of the listening end ---------------------------------------------------------------------------

namespace loopback_peer {

bool isLoopback(sockaddr_storage const& address) {
    if (address.ss_family == AF_INET) {
        auto const& v4 = reinterpret_cast<sockaddr_in const&>(address);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (address.ss_family == AF_INET6) {
        auto const& v6 = reinterpret_cast<sockaddr_in6 const&>(address);
        if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

std::string formatTableAddress(sockaddr_storage const& address) {
    // The kernel prints the address as 32-bit words in host byte order ("%08X" each) and the port in
    // host order ("%04X").
    char text[64];
    if (address.ss_family == AF_INET) {
        auto const& v4 = reinterpret_cast<sockaddr_in const&>(address);
        uint32_t word;
        std::memcpy(&word, &v4.sin_addr, sizeof word);
        std::snprintf(text, sizeof text, "%08X:%04X", word, ntohs(v4.sin_port));
        return text;
    }
    if (address.ss_family == AF_INET6) {
        auto const& v6 = reinterpret_cast<sockaddr_in6 const&>(address);
        uint32_t words[4];
        std::memcpy(words, &v6.sin6_addr, sizeof words);
        std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2], words[3],
                      ntohs(v6.sin6_port));
        return text;
    }
    // Empty means an unsupported family; findOwnerUid() turns it into "not found".
    return std::string();
}

namespace {

bool equalIgnoringCase(std::string const& a, std::string const& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

} // namespace

// Returns the uid of the first row whose two addresses both match, or -1 when there is none or its
// uid is unusable. The wide signed result keeps -1 distinct from every 32-bit uid.
int64_t findOwnerUid(std::string const& tableText, sockaddr_storage const& rowLocal, sockaddr_storage const& rowRemote) {
    std::string wantedLocal = formatTableAddress(rowLocal);
    std::string wantedRemote = formatTableAddress(rowRemote);
    if (wantedLocal.empty() || wantedRemote.empty())
        return -1;

    // Rows: "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
    std::istringstream table(tableText);
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        // The uid is the eighth column; rows too short to have one are skipped.
        if (!(row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        if (!equalIgnoringCase(local, wantedLocal) || !equalIgnoringCase(remote, wantedRemote))
            continue;
        char* end = nullptr;
        // strtoull reports overflow through errno, which it does not clear itself. Trailing
        // characters and values beyond 32 bits are rejected as well.
        errno = 0;
        unsigned long long value = std::strtoull(uid.c_str(), &end, 10);
        if (uid.empty() || *end != 0 || errno != 0 || value > 0xFFFFFFFFull)
            return -1;
        return static_cast<int64_t>(value);
    }
    return -1;
}

void checkOwner(std::string const& tableText, sockaddr_storage const& ourLocal, sockaddr_storage const& ourRemote,
                uint32_t ownUid, int port) {
    // The addresses are swapped on purpose. A loopback connection has a row for each end, and the
    // server's row has our remote address as its local one. If we connect from port 40000 to 5000,
    // the wanted row has local port 5000 and remote port 40000. Unswapped, the search would find
    // our own row, and the check would compare us with ourselves.
    int64_t owner = findOwnerUid(tableText, ourRemote, ourLocal);
    if (owner < 0)
        throw IOException(String(StringBuilder("Refusing connection to port ") + port +
                                 ": the owner of the listening process could not be determined"));
    if (owner != static_cast<int64_t>(ownUid))
        throw IOException(String(StringBuilder("Refusing connection to port ") + port +
                                 ": the listening process belongs to another user"));
}

void checkConnectedSocket(int fd, int port) {
    sockaddr_storage local;
    sockaddr_storage remote;
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    std::memset(&local, 0, sizeof local);
    std::memset(&remote, 0, sizeof remote);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0)
        throw IOException(String(StringBuilder("Refusing connection to port ") + port +
                                 ": could not read the addresses of the connection: " + getSystemError()));
    // The far end of any other connection has no row in this machine's table, so such a peer
    // passes without an owner check.
    if (!isLoopback(remote))
        return;

    // The table follows the address family, so a mapped IPv4 address on an IPv6 socket is looked
    // up in tcp6.
    char const* tablePath = remote.ss_family == AF_INET6 ? "/proc/net/tcp6" : "/proc/net/tcp";
    std::ifstream file(tablePath);
    if (!file.is_open())
        throw IOException(String(StringBuilder("Refusing connection to port ") + port + ": could not read " +
                                 tablePath));
    std::stringstream text;
    text << file.rdbuf();
    checkOwner(text.str(), local, remote, static_cast<uint32_t>(getuid()), port);
}

} // namespace loopback_peer

} // namespace base::core

/*
 * Tests client sockets against real peers in the same process and, in one case, against a forked
 * child under another user. StandInServer accepts one connection on a loopback port, records a
 * request of known length, sends a prepared reply and closes, so a test can compare the exact
 * bytes of the ServiceConnection handshake. Further tests cover connect failures, streams over a
 * socket pair, and closing from either side. The last group checks how the owner of the listening
 * end is looked up in the kernel's TCP table, first on sample text and then on live connections.
 */
#include "base/core/Socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace base::core;

namespace {

using Bytes = std::vector<uint8_t>;

std::string text(String const& s) {
    return s.getStdString();
}

// Takes ints so that tests can mix hex values and characters in one list. Each is cut to its low 8
// bits.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Plays the application: a listener on a loopback address and an ephemeral port that accepts one
// connection, reads a request of known length, answers, and then either closes at once or waits for the
// client to close. Stopped (and its thread joined) by its destructor, also when a test fails.
class StandInServer {
public:
    enum AfterReply { CLOSE, WAIT_FOR_CLIENT };

    // The zeroed address leaves the port at 0, so the kernel picks a free one. If bind or listen
    // fails, the descriptor is closed and set to -1, which tests see through isListening().
    explicit StandInServer(int family = AF_INET) {
        mListenFd = socket(family, SOCK_STREAM, 0);
        sockaddr_storage address;
        std::memset(&address, 0, sizeof address);
        socklen_t length;
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        if (bind(mListenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(mListenFd, 4) != 0) {
            ::close(mListenFd);
            mListenFd = -1;
            return;
        }
        // Reads back the port the kernel chose. The IPv4 and IPv6 structures are read separately,
        // each through its own port field.
        getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }

    // stop() has to come first: it ends and joins the thread, which may still be in accept() on
    // this descriptor.
    ~StandInServer() {
        stop();
        if (mListenFd != -1)
            ::close(mListenFd);
    }

    bool isListening() const { return mListenFd != -1; }
    unsigned int getPort() const { return mPort; }

    // Handles one connection on a thread of its own. Call it once per server, because assigning to
    // a std::thread that is still joinable terminates the program. The reply is copied into the
    // thread, so the caller's bytes need not outlive the call.
    void serve(size_t requestLength, Bytes reply, AfterReply after) {
        mThread = std::thread([this, requestLength, reply, after] {
            int fd = accept(mListenFd, nullptr, nullptr);
            if (fd < 0)
                return;
            // Publishes the descriptor so that stop() can interrupt a recv() on it.
            mConnectionFd = fd;
            Bytes request;
            uint8_t buffer[4096];
            // TCP may deliver the request in pieces, so this reads until the length is reached or
            // the peer ends. It does not take more than requestLength bytes, and a length of 0
            // skips reading altogether.
            while (request.size() < requestLength) {
                ssize_t n = recv(fd, buffer, std::min(sizeof buffer, requestLength - request.size()), 0);
                if (n <= 0)
                    break;
                request.insert(request.end(), buffer, buffer + n);
            }
            {
                std::lock_guard<std::mutex> lock(mMutex);
                // Stored before the reply goes out, and also when the request came in short, so
                // finish() can show what did arrive.
                mRequest = request;
            }
            if (!reply.empty())
                send(fd, reply.data(), reply.size(), 0);
            // Reads and drops whatever follows the request until the client closes. These bytes do
            // not appear in what finish() returns.
            if (after == WAIT_FOR_CLIENT)
                while (recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
            // Withdrawn before the close, since the system may hand the same number to another
            // descriptor afterwards and stop() would then shut down the wrong one.
            mConnectionFd = -1;
            ::close(fd);
        });
    }

    // Waits until the server is done with its connection.
    Bytes finish() {
        // With WAIT_FOR_CLIENT the thread ends after the client has closed, so a test must close
        // its socket before it calls this, or the join blocks.
        if (mThread.joinable())
            mThread.join();
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequest;
    }

private:
    // Shuts both descriptors down without closing them. That makes a blocked accept() or recv()
    // return, while the numbers stay reserved until the thread is done with them.
    void stop() {
        if (mListenFd != -1)
            shutdown(mListenFd, SHUT_RDWR); // wakes a pending accept
        int connection = mConnectionFd.load();
        if (connection != -1)
            shutdown(connection, SHUT_RDWR);
        if (mThread.joinable())
            mThread.join();
    }

    int mListenFd = -1;
    unsigned int mPort = 0;
    // Written by the server thread and read by the thread that destroys the server. -1 means that
    // there is no connection to interrupt.
    std::atomic<int> mConnectionFd{-1};
    std::thread mThread;
    std::mutex mMutex;
    Bytes mRequest;
};

// A port on which nothing listens on either loopback address (at the moment of asking).
unsigned int unusedPort() {
    for (int attempt = 0; attempt < 20; attempt++) {
        unsigned int port;
        {
            // The probe gets a free IPv4 port from the kernel and releases it at the end of this
            // block, so nothing listens there when the number is used.
            StandInServer probe(AF_INET);
            port = probe.getPort();
        }
        int v6 = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        // Tries the same number on ::1, because createLocal() attempts that address too. A
        // successful bind means the port is free there, and EADDRNOTAVAIL means the host has no
        // ::1 on which anything could listen.
        int result = bind(v6, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Saved at once, as the close that follows may change errno.
        int error = errno;
        ::close(v6);
        if (result == 0 || error == EADDRNOTAVAIL)
            return port;
    }
    return 1;
}

// The port is given in host order and stored in network order. The whole storage is zeroed first,
// so the unused bytes have a defined value.
sockaddr_storage ipv4(char const* address, uint16_t port) {
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    inet_pton(AF_INET, address, &v4->sin_addr);
    v4->sin_port = htons(port);
    return storage;
}

sockaddr_storage ipv6(char const* address, uint16_t port) {
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &v6->sin6_addr);
    v6->sin6_port = htons(port);
    return storage;
}

std::string readWholeFile(char const* path) {
    std::ifstream file(path);
    std::stringstream content;
    // Copies until the end of the stream instead of asking for a size, because files under /proc
    // report a size of 0.
    content << file.rdbuf();
    return content.str();
}

} // namespace

// --- the handshake ---------------------------------------------------------------------------------------

TEST(ServiceConnection, byIdPutsTheMagicTheKindAndTheIdOnTheWire) {
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    // The request is 4 bytes of magic, 1 for the kind and 4 for the id, 9 in all. The single 0 in
    // the reply accepts it.
    server.serve(9, bytesOf({0}), StandInServer::WAIT_FOR_CLIENT);
    SmartPtr<Socket> socket = Socket::create(String("127.0.0.1"), server.getPort());
    ServiceConnection::connect(socket.get(), 7);
    // Has to precede finish(), since the server waits for the client's end of the stream.
    socket->close();
    EXPECT_EQ(server.finish(), bytesOf({0x69, 0x62, 0xE3, 0x44, 0x03, 0x00, 0x00, 0x00, 0x07}));
}

TEST(ServiceConnection, byNamePutsBothBinaryStringsOnTheWire) {
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    // Four bytes of magic, one for the kind, and two strings of a 4-byte length and one character
    // each: 4 + 1 + 5 + 5 = 15.
    server.serve(15, bytesOf({0}), StandInServer::WAIT_FOR_CLIENT);
    SmartPtr<Socket> socket = Socket::create(String("127.0.0.1"), server.getPort());
    ServiceConnection::connect(socket.get(), String("a"), String("b"));
    // After an accepted handshake the connection belongs to the service's protocol: big-endian streams.
    socket->getOutputStream()->writeInt32(0x01020304);
    socket->getOutputStream()->flush();
    socket->close();
    // The integer written after the handshake is not in this list, because the server records the
    // first 15 bytes and drops the rest. The strings carry big-endian lengths, so "a" is 00 00 00
    // 01 61.
    EXPECT_EQ(server.finish(),
              bytesOf({0x69, 0x62, 0xE3, 0x44, 0x02, 0x00, 0x00, 0x00, 0x01, 0x61, 0x00, 0x00, 0x00, 0x01, 0x62}));
}

TEST(ServiceConnection, repliesOtherThanAcceptedThrow) {
    // The first reply byte decides: 0 accepts, 1 refuses and is followed by a 4-byte length and
    // the reason, and other values are unexpected. "no such service" has 15 characters, hence the
    // 15 in its length. 0xFF covers a byte with the top bit set, which would be negative as a
    // signed char.
    struct Case {
        char const* name;
        Bytes reply;
        char const* expected; // null: accepted
    } const cases[] = {
        {"accepted", bytesOf({0}), nullptr},
        {"refused with reason",
         bytesOf({1, 0, 0, 0, 15, 'n', 'o', ' ', 's', 'u', 'c', 'h', ' ', 's', 'e', 'r', 'v', 'i', 'c', 'e'}),
         "no such service"},
        {"refused without reason", bytesOf({1, 0, 0, 0, 0}), ""},
        {"unexpected", bytesOf({5}), "Unexpected response from server"},
        {"unexpected high", bytesOf({0xFF}), "Unexpected response from server"},
    };
    for (Case const& c : cases) {
        StandInServer server;
        ASSERT_TRUE(server.isListening());
        server.serve(9, c.reply, StandInServer::WAIT_FOR_CLIENT);
        SmartPtr<Socket> socket = Socket::create(String("127.0.0.1"), server.getPort());
        try {
            ServiceConnection::connect(socket.get(), 7);
            // Reached when connect() returned normally, which is right just for the case without
            // an expected message.
            EXPECT_EQ(c.expected, nullptr) << c.name;
        } catch (IOException const& e) {
            // Asserts before the comparison below, because comparing a std::string with a null
            // char pointer is undefined.
            ASSERT_NE(c.expected, nullptr) << c.name << ": " << text(e.getMessage());
            EXPECT_EQ(text(e.getMessage()), c.expected) << c.name;
        }
        socket->close();
    }
}

TEST(ServiceConnection, refusalWithAnAbsurdReasonLengthIsAnErrorNotAnAllocation) {
    // The two first bytes make lengths of 0x7FFFFFF0, which is 2147483632, and 0xFFFFFFF0, which
    // is -16 as a signed 32-bit number. One byte of text follows, so neither length can be
    // honoured and both must end in an IOException.
    for (uint8_t first : {uint8_t(0x7F), uint8_t(0xFF)}) {
        StandInServer server;
        ASSERT_TRUE(server.isListening());
        // Claims a reason of about 2^31 units, then closes.
        server.serve(9, bytesOf({1, first, 0xFF, 0xFF, 0xF0, 'x'}), StandInServer::CLOSE);
        SmartPtr<Socket> socket = Socket::create(String("127.0.0.1"), server.getPort());
        EXPECT_THROW(ServiceConnection::connect(socket.get(), 7), IOException);
        socket->close();
    }
}

TEST(ServiceConnection, peerClosingBeforeTheReplyIsConnectionClosed) {
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    // The server reads all 15 bytes before it closes. With unread input the kernel would reset the
    // connection, and the client would see an error in place of an orderly end.
    server.serve(15, Bytes(), StandInServer::CLOSE);
    SmartPtr<Socket> socket = Socket::create(String("127.0.0.1"), server.getPort());
    try {
        ServiceConnection::connect(socket.get(), String("a"), String("b"));
        FAIL() << "no exception";
    } catch (ConnectionClosedException const& e) {
        EXPECT_EQ(text(e.getMessage()), "");
        // The copy must keep its dynamic type, or code that catches a rethrown clone could no
        // longer tell a closed connection from other I/O errors.
        SmartPtr<Exception> copy(e.clone());
        EXPECT_NE(dynamic_cast<ConnectionClosedException*>(copy.get()), nullptr);
        EXPECT_EQ(text(copy->getMessage()), "");
    }
    // The peer's end does not close our side. The socket counts as open until close() is called on
    // it.
    EXPECT_FALSE(socket->isClosed());
    socket->close();
    EXPECT_TRUE(socket->isClosed());
}

// --- connecting ------------------------------------------------------------------------------------------

TEST(Socket, createLocalWithNothingListeningNamesEveryAttempt) {
    unsigned int port = unusedPort();
    try {
        Socket::createLocal(port);
        FAIL() << "no exception";
    } catch (IOException const& e) {
        std::string message = text(e.getMessage());
        std::vector<std::string> lines;
        std::stringstream stream(message);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        // One heading and three attempts. The message ends with a newline, which getline() does
        // not turn into a fifth, empty line.
        ASSERT_EQ(lines.size(), 4u) << message;
        EXPECT_EQ(message.back(), '\n');
        EXPECT_EQ(lines[0], "Could not create local client socket for port " + std::to_string(port) + ":");
        EXPECT_EQ(lines[1], "Could not connect to 127.0.0.1: Could not connect: Connection refused");
        // Only the beginning is fixed here, since the reason depends on how this machine resolves
        // localhost and whether it has IPv6. The size check on the next line makes sure that some
        // reason follows.
        EXPECT_EQ(lines[2].rfind("Could not connect to localhost: ", 0), 0u) << lines[2];
        EXPECT_GT(lines[2].size(), std::string("Could not connect to localhost: ").size());
        EXPECT_EQ(lines[3].rfind("Could not connect to ::1: ", 0), 0u) << lines[3];
        EXPECT_GT(lines[3].size(), std::string("Could not connect to ::1: ").size());
    }
}

TEST(Socket, emptyHostConnectsLocally) {
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    server.serve(9, bytesOf({0}), StandInServer::WAIT_FOR_CLIENT);
    // An empty host stands for the local machine, so no name has to be given to reach the server
    // on 127.0.0.1.
    SmartPtr<Socket> socket = Socket::create(String(), server.getPort());
    EXPECT_FALSE(socket->isClosed());
    EXPECT_EQ(socket->getPort(), static_cast<int>(server.getPort()));
    std::string host = text(socket->getHost());
    // Either spelling is accepted, as the test does not depend on which local attempt succeeded.
    EXPECT_TRUE(host == "localhost" || host == "127.0.0.1") << host;
    ServiceConnection::connect(socket.get(), 7);
    socket->close();
    EXPECT_EQ(server.finish().size(), 9u);
}

TEST(Socket, overIpv6Loopback) {
    StandInServer server(AF_INET6);
    // Without an IPv6 loopback address the bind in the server's constructor fails, and there is
    // nothing to connect to.
    if (!server.isListening())
        GTEST_SKIP() << "no IPv6 loopback here";
    server.serve(9, bytesOf({0}), StandInServer::WAIT_FOR_CLIENT);
    SmartPtr<Socket> socket = Socket::create(String("::1"), server.getPort());
    ServiceConnection::connect(socket.get(), 7);
    socket->close();
    EXPECT_EQ(server.finish().size(), 9u);
}

TEST(Socket, resolverFailureCarriesTheResolverText) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    // Asks the resolver directly first, because the error code for an unknown host differs between
    // machines, for example with and without a network. The text expected below is derived from
    // this code.
    int code = getaddrinfo("quenda-no-such-host.invalid", "1234", &hints, &results);
    // The .invalid domain is reserved for names that do not exist, yet some resolvers answer for
    // any name. The failure cannot be provoked there.
    if (code == 0) {
        freeaddrinfo(results);
        GTEST_SKIP() << "this resolver answers for .invalid";
    }
    SmartPtr<Socket> socket(new Socket());
    try {
        socket->connect(String("quenda-no-such-host.invalid"), 1234);
        FAIL() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(text(e.getMessage()), gai_strerror(code));
    }
    // Name resolution failed before a connection existed, so the socket must still count as
    // closed.
    EXPECT_TRUE(socket->isClosed());
}

TEST(Socket, failedConnectLeavesTheSocketClosed) {
    SmartPtr<Socket> socket(new Socket());
    // The state before any connect: closed, port -1 and null streams. Code that uses the streams
    // must connect first or pass in a descriptor.
    EXPECT_TRUE(socket->isClosed());
    EXPECT_EQ(socket->getPort(), -1);
    EXPECT_TRUE(socket->getInputStream().isNull());
    EXPECT_TRUE(socket->getOutputStream().isNull());
    unsigned int port = unusedPort();
    try {
        socket->connect(String("127.0.0.1"), static_cast<int>(port));
        FAIL() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Could not connect: Connection refused");
    }
    EXPECT_TRUE(socket->isClosed());
    // The port stays at the attempted number after the failure, so getPort() does not tell whether
    // a connection exists. isClosed() does.
    EXPECT_EQ(socket->getPort(), static_cast<int>(port));
}

// --- streams and closing ---------------------------------------------------------------------------------

TEST(Socket, wrapsADescriptorAndReadsWhatThePeerSent) {
    int fds[2];
    // A connected pair without any network. The Socket takes over fds[0], while fds[1] plays the
    // peer and is closed by the test itself.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    SmartPtr<Socket> socket(new Socket(fds[0]));
    EXPECT_FALSE(socket->isClosed());
    // A wrapped descriptor brings no port along, so the value stays -1 although the socket is
    // open.
    EXPECT_EQ(socket->getPort(), -1);

    // Four bytes that read as a big-endian 256, then two characters for readString(2).
    uint8_t const sent[] = {0x00, 0x00, 0x01, 0x00, 'h', 'i'};
    ASSERT_EQ(write(fds[1], sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
    // Waits without a time limit until the bytes can be read, so that the counts below do not
    // depend on timing.
    pollfd ready{fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, -1), 1);
    // Both counts are taken before the first read. A stream that reads ahead into a buffer would
    // later leave fewer bytes in the descriptor.
    EXPECT_EQ(socket->numBytesAvailable(), sizeof sent);
    EXPECT_EQ(socket->getInputStream()->numBytesAvailable(), sizeof sent);
    EXPECT_EQ(socket->getInputStream()->readInt32(), 256);
    EXPECT_EQ(text(socket->getInputStream()->readString(2)), "hi");

    socket->getOutputStream()->writeInt16(static_cast<int16_t>(0x0A0B));
    // The two bytes need not reach the peer before the flush, and without it the read() below
    // could block for good.
    socket->getOutputStream()->flush();
    uint8_t received[2];
    ASSERT_EQ(read(fds[1], received, 2), 2);
    EXPECT_EQ(received[0], 0x0A);
    EXPECT_EQ(received[1], 0x0B);

    ::close(fds[1]);
    // The peer is gone and its data used up, so the read reports the end as an exception. As
    // before, this alone does not close our socket.
    EXPECT_THROW(socket->getInputStream()->readByte(), ConnectionClosedException);
    EXPECT_FALSE(socket->isClosed());
    socket->effectiveClose();
    EXPECT_TRUE(socket->isClosed());

    // A descriptor of -1 gives a socket that is closed from the start.
    Socket none(-1);
    none.allocatedOnStack();
    EXPECT_TRUE(none.isClosed());
}

TEST(Socket, closedOutputStreamRefusesToWrite) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    SmartPtr<Socket> socket(new Socket(fds[0]));
    SmartPtr<OutputStream> out = socket->getOutputStream();
    // Closes the sending direction, and the peer sees that as the end of the stream: its read()
    // returns 0 instead of blocking.
    out->close();
    // The peer sees the end of our direction.
    uint8_t byte;
    EXPECT_EQ(read(fds[1], &byte, 1), 0);
    // Stands outside the try block on purpose of the check: the write itself is accepted, and the
    // refusal comes from flush(), when the byte has to go out.
    out->writeByte(1);
    try {
        out->flush();
        FAIL() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Socket output stream has been closed");
    }
    ::close(fds[1]);
}

TEST(Socket, closeFromAnotherThreadWakesABlockedReader) {
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    // The server neither sends nor closes by itself, so the close below is what can end the
    // reader's wait.
    server.serve(0, Bytes(), StandInServer::WAIT_FOR_CLIENT);
    SmartPtr<Socket> socket = Socket::create(String("127.0.0.1"), server.getPort());
    std::atomic<bool> closedSeen{false};
    // Nothing makes the reader reach readByte() before close() runs. Both orders are possible, and
    // in both the reader must see a ConnectionClosedException. Any other IOException is swallowed,
    // which leaves closedSeen false and fails the test.
    std::thread reader([&] {
        try {
            socket->getInputStream()->readByte();
        } catch (ConnectionClosedException const&) {
            closedSeen = true;
        } catch (IOException const&) {
        }
    });
    socket->close();
    // Must come before the checks, as the flag is final only when the reader has ended. It returns
    // once close() has woken the reader.
    reader.join();
    EXPECT_TRUE(closedSeen);
    EXPECT_TRUE(socket->isClosed());
}

TEST(Socket, writeToAConnectionThePeerClosedIsAnErrorNotSigpipe) {
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    server.serve(0, Bytes(), StandInServer::CLOSE);
    SmartPtr<Socket> socket = Socket::create(String("127.0.0.1"), server.getPort());
    // Returns after the server thread has closed its end, so all the writes below go to a
    // connection the peer has left.
    server.finish();
    // A thousand blocks of 64 KiB are far more than one send can leave waiting, so the loop does
    // not end before the reset is noticed. By default SIGPIPE would end the whole test process
    // instead of giving an exception.
    std::vector<uint8_t> block(65536, 1);
    try {
        // The first sends may still be accepted; the reset makes a later one fail.
        for (int i = 0; i < 1000; i++)
            socket->writeData(block.data(), block.size());
        FAIL() << "no exception";
    } catch (IOException const& e) {
        std::string message = text(e.getMessage());
        EXPECT_EQ(message.rfind("Error writing to socket: ", 0), 0u) << message;
    }
}

// --- owner of the listening end --------------------------------------------------------------------------

TEST(LoopbackPeer, addressesInTheKernelsTextForm) {
    struct Case {
        sockaddr_storage address;
        char const* expected;
        bool loopback;
    } const cases[] = {
        {ipv4("127.0.0.1", 8080), "0100007F:1F90", true},
        {ipv4("127.1.2.3", 1), "0302017F:0001", true},
        {ipv4("10.0.0.1", 65535), "0100000A:FFFF", false},
        {ipv6("::1", 80), "00000000000000000000000001000000:0050", true},
        {ipv6("::ffff:127.0.0.1", 5000), "0000000000000000FFFF00000100007F:1388", true},
        {ipv6("::2", 80), "00000000000000000000000002000000:0050", false},
        {ipv6("fe80::1", 80), "000080FE000000000000000001000000:0050", false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(loopback_peer::formatTableAddress(c.address), c.expected);
        EXPECT_EQ(loopback_peer::isLoopback(c.address), c.loopback) << c.expected;
    }
}

TEST(LoopbackPeer, theListeningEndIsTheRowWithOurEndsSwapped) {
    // Our connection: 127.0.0.1:40000 -> 127.0.0.1:5000. The row of the server's end (uid 1001) comes
    // after the listener and after our own end (uid 1000), so a lookup with the ends mixed up finds 1000.
    std::string const table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1388 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 111 1 "
        "0000000000000000 100 0 0 10 0\n"
        "   1: 0100007F:9C40 0100007F:1388 01 00000000:00000000 00:00000000 00000000  1000        0 222 1 "
        "0000000000000000 20 4 30 10 -1\n"
        "   2: 0100007F:1388 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1001        0 333 1 "
        "0000000000000000 20 4 30 10 -1\n";
    sockaddr_storage ourLocal = ipv4("127.0.0.1", 40000);
    sockaddr_storage ourRemote = ipv4("127.0.0.1", 5000);
    // The first address is matched against the row's local column and the second against its
    // remote one. From the server's view our remote end is local, so this finds row 2 with uid
    // 1001. Swapped, it finds our own row 1 with uid 1000.
    EXPECT_EQ(loopback_peer::findOwnerUid(table, ourRemote, ourLocal), 1001);
    EXPECT_EQ(loopback_peer::findOwnerUid(table, ourLocal, ourRemote), 1000);
    // No row has port 5001, and -1 cannot be mistaken for a user id, as those are unsigned.
    EXPECT_EQ(loopback_peer::findOwnerUid(table, ipv4("127.0.0.1", 5001), ourLocal), -1);

    // Returning without an exception is the accepting case: row 2 belongs to the expected uid
    // 1001.
    loopback_peer::checkOwner(table, ourLocal, ourRemote, 1001, 5000);
    // In the first case row 2 names uid 1001 while 1000 is expected. In the second the table ends
    // before row 2, and the listener's row does not count because its remote address is all zeros.
    // An owner that cannot be found is refused just like a wrong one.
    struct Case {
        std::string table;
        uint32_t uid;
        char const* expected;
    } const refusals[] = {
        {table, 1000, "Refusing connection to port 5000: the listening process belongs to another user"},
        {table.substr(0, table.find("   2:")), 1000,
         "Refusing connection to port 5000: the owner of the listening process could not be determined"},
        {"", 1000, "Refusing connection to port 5000: the owner of the listening process could not be determined"},
    };
    for (Case const& c : refusals) {
        try {
            loopback_peer::checkOwner(c.table, ourLocal, ourRemote, c.uid, 5000);
            FAIL() << "no exception for " << c.expected;
        } catch (IOException const& e) {
            EXPECT_EQ(text(e.getMessage()), c.expected);
        }
    }
}

TEST(LoopbackPeer, ipv6TableRowsAreMatchedToo) {
    std::string const table =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue "
        "tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000001000000:1388 00000000000000000000000001000000:9C40 01 "
        "00000000:00000000 00:00000000 00000000  4242        0 555 1 0000000000000000 20 4 30 10 -1\n";
    // Port 5000 is 1388 and port 40000 is 9C40, as in the IPv4 table. The next line uses the same
    // ports with IPv4 addresses and must find nothing, so ports alone do not make a match.
    EXPECT_EQ(loopback_peer::findOwnerUid(table, ipv6("::1", 5000), ipv6("::1", 40000)), 4242);
    EXPECT_EQ(loopback_peer::findOwnerUid(table, ipv4("127.0.0.1", 5000), ipv4("127.0.0.1", 40000)), -1);
}

TEST(LoopbackPeer, realLoopbackConnectionBelongsToUs) {
    StandInServer server;
    ASSERT_TRUE(server.isListening());
    server.serve(0, Bytes(), StandInServer::WAIT_FOR_CLIENT);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_storage target = ipv4("127.0.0.1", static_cast<uint16_t>(server.getPort()));
    // Succeeds even if the server thread has not called accept() yet, because the kernel completes
    // connections for a listening socket by itself.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(sockaddr_in)), 0);
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    // The connect picked our local port, and the lookup needs it to tell this connection from
    // others to the same server.
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);

    // The table is read while both ends are open. The server waits for the client, so its row is
    // still there, and it carries our uid because the server runs in this process.
    EXPECT_EQ(loopback_peer::findOwnerUid(readWholeFile("/proc/net/tcp"), target, local),
              static_cast<int64_t>(getuid()));
    // Does the same check starting from the descriptor alone. It throws on a refusal, so returning
    // is the success.
    loopback_peer::checkConnectedSocket(fd, static_cast<int>(server.getPort()));
    ::close(fd);
}

TEST(LoopbackPeer, listenerOfAnotherUserIsRefused) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    // portPipe carries the port number from the child to the parent. holdPipe carries no data: its
    // closing tells the child to end.
    int portPipe[2];
    int holdPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    ASSERT_EQ(pipe(holdPipe), 0);
    // The listener needs a process of its own, since the test process has to stay root while the
    // listening socket belongs to another user.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user: listens until the parent closes the hold pipe.
        ::close(portPipe[0]);
        ::close(holdPipe[1]);
        // The group has to change first, because after setuid() the process no longer has the
        // right to change it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_storage address = ipv4("127.0.0.1", 0);
        socklen_t length = sizeof(sockaddr_in);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 4) != 0)
            _exit(2);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        uint16_t port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        // Written after listen() succeeded, so once the parent knows the port it can connect at
        // once.
        if (write(portPipe[1], &port, sizeof port) != sizeof port)
            _exit(3);
        char byte;
        // read() returns 0 when all write ends of the pipe are closed. That is why the child
        // closed its own copy of holdPipe[1] above, or it would wait for itself.
        while (read(holdPipe[0], &byte, 1) > 0) {
        }
        // Leaves without running the exit handlers or flushing the output buffers that were copied
        // from the test process by fork().
        _exit(0);
    }
    ::close(portPipe[1]);
    ::close(holdPipe[0]);
    uint16_t port = 0;
    // The parent has closed its own write end, so if the child exits early this returns 0 instead
    // of blocking, and the else branch reports it.
    ssize_t got = read(portPipe[0], &port, sizeof port);
    ::close(portPipe[0]);
    if (got == sizeof port) {
        try {
            // The child does not call accept(), yet the connection is established through the
            // listen queue. The refusal therefore comes from the owner check and not from a failed
            // connect.
            Socket::create(String("127.0.0.1"), port);
            ADD_FAILURE() << "connected to another user's listener";
        } catch (IOException const& e) {
            EXPECT_EQ(text(e.getMessage()), "Refusing connection to port " + std::to_string(port) +
                                                ": the listening process belongs to another user");
        }
    } else {
        ADD_FAILURE() << "the other user's listener did not start";
    }
    ::close(holdPipe[1]);
    int status = 0;
    // Collects the child after the hold pipe was closed, so it cannot block on a child still
    // listening. Exit codes 1 to 3 tell which step failed in the child: changing the user,
    // listening or reporting the port.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

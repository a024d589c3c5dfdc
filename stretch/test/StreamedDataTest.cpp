// Offline outputs streamed to the application over the "streamed-data" connection, against a loopback
// listener that plays the application: the service handshake, then per block the receiver id and the
// byte count big-endian and the samples little-endian in the render's sample type, an end mark -1 per
// output, and the connection closed after the last output of the render.
#include "app/engine/EngineProcess.h"
#include "base/test/HangBound.h"
#include "stretch/test/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

using namespace rendertest;
using mvr::core::AudioRenderingSubTask;
using Bytes = std::vector<unsigned char>;

// Accepts one connection, answers the handshake with "accepted" (0) and keeps every byte until the
// peer closes (or 20 s pass). Joined and closed by the destructor, also when a test fails.
class StandInApplication {
public:
    // Binds with port 0 still in the zeroed address, so the kernel picks a free port. If a step
    // fails, mPort stays 0, serve() returns at once and the test stops at its check of port().
    StandInApplication() {
        mListenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The bound address is read back because only getsockname tells which port the kernel
        // chose; it overwrites the same struct.
        if (::bind(mListenFd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(mListenFd, 4) == 0 &&
            ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            mPort = ntohs(address.sin_port);
        // Started last, since serve() reads mListenFd and mPort without a lock.
        mThread = std::thread([this] { serve(); });
    }
    // Joins before closing, because the thread may still be polling or accepting on mListenFd.
    // With no client the join ends once the poll in serve() times out.
    ~StandInApplication() {
        if (mThread.joinable())
            mThread.join();
        ::close(mListenFd);
    }
    int port() const { return mPort; }
    // Everything received after the handshake; waits for the peer to close.
    Bytes received() {
        // A second call, or the destructor afterwards, finds the thread no longer joinable and
        // skips the join.
        if (mThread.joinable())
            mThread.join();
        return mReceived;
    }
    // This and the two getters below don't wait for the thread, so they may be read only after
    // received() has joined it.
    Bytes const& handshake() const { return mHandshake; }
    bool closedByPeer() const { return mClosedByPeer; }
    int connections() const { return mConnections; }

private:
    // A timeout (0) and a poll error (-1) both give false. A hang-up counts as readable, so the
    // read that follows sees the end of the stream.
    bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(testsupport::HANG_SECONDS * 1000)) == 1;
    }
    void serve() {
        if (mPort == 0 || !readable(mListenFd))
            return;
        int const fd = ::accept(mListenFd, nullptr, nullptr);
        if (fd < 0)
            return;
        ++mConnections;
        // Magic, kind and two binary strings of 13 ASCII characters each.
        size_t const handshakeSize = 4 + 1 + 2 * (4 + 13);
        Bytes all;
        bool answered = false;
        unsigned char buffer[4096];
        // TCP keeps no message borders, so a read may end inside the handshake or run past it. The
        // bytes are collected first and split after the loop.
        while (readable(fd)) {
            ssize_t const n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                // Zero is an orderly close; a read error leaves the flag false, as does a timeout
                // in the loop's condition.
                mClosedByPeer = n == 0;
                break;
            }
            all.insert(all.end(), buffer, buffer + n);
            // The handshake is 4 + 1 + 2 * 17 = 39 bytes. The answer goes out once, as soon as
            // that many have arrived, so a peer waiting for it is not held up.
            if (!answered && all.size() >= handshakeSize) {
                unsigned char const accepted = 0;
                answered = ::write(fd, &accepted, 1) == 1;
            }
        }
        // A second connection would show here.
        pollfd p{mListenFd, POLLIN, 0};
        // The zero timeout only looks at connections already queued and adds at most one, so a
        // count of 2 means two or more.
        if (::poll(&p, 1, 0) == 1)
            ++mConnections;
        ::close(fd);
        // A peer that closes early, say after 20 bytes, leaves those 20 in mHandshake and
        // mReceived empty.
        size_t const split = std::min(all.size(), handshakeSize);
        mHandshake.assign(all.begin(), all.begin() + long(split));
        mReceived.assign(all.begin() + long(split), all.end());
    }

    int mListenFd = -1;
    int mPort = 0;
    std::thread mThread;
    Bytes mHandshake;
    Bytes mReceived;
    bool mClosedByPeer = false;
    int mConnections = 0;
};

// The cast to unsigned keeps the shifts free of the sign: 0x01020304 gives 01 02 03 04, and -1
// gives FF FF FF FF.
void appendBigEndian32(Bytes& out, int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(uint32_t(value) >> shift));
}

// Points the engine's server name and port at the stand-in for one test.
class EngineServerAt {
public:
    // The initializers save the old globals before the body overwrites them, so the destructor can
    // put them back when a test ends early.
    explicit EngineServerAt(int port) : mName(mvr::core::engineServerName), mPort(mvr::core::engineServerPort) {
        mvr::core::engineServerName = String("127.0.0.1");
        mvr::core::engineServerPort = port;
    }
    ~EngineServerAt() {
        mvr::core::engineServerName = mName;
        mvr::core::engineServerPort = mPort;
    }

private:
    String mName;
    int32_t mPort;
};

TEST(StreamedDataTest, TwoOutputsStreamTheirBlocksAndEndMarksThenTheConnectionCloses) {
    struct Case {
        engine::SampleDescription::AudioBitDepth depth;
        // The two stereo frames (0.5, -0.25) and (1.0, 0.0), little-endian in the sample type.
        Bytes samples;
    };
    // At 16 bits 0.5 is 0x4000, -0.25 is 0xE000 and 1.0 is held at the top value 0x7FFF; 24 bits
    // follow the same pattern with 0x7FFFFF at the top.
    Case const cases[] = {
        {engine::SampleDescription::BIT_DEPTH_16, {0x00, 0x40, 0x00, 0xE0, 0xFF, 0x7F, 0x00, 0x00}},
        {engine::SampleDescription::BIT_DEPTH_24,
         {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00}},
        {engine::SampleDescription::BIT_DEPTH_FLOAT,
         {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBE, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(int(c.depth));
        StandInApplication application;
        ASSERT_NE(application.port(), 0);
        EngineServerAt server(application.port());
        auto task = addTask(nullptr, {}, 100);
        auto first = addSubTask(task.get(), {"", 0, 0, 7}, nullptr, 101);
        // Four different bytes in this id make a wrong byte order visible, and show up as the
        // receiver id in the expected stream.
        auto second = addSubTask(task.get(), {"", 0, 0, 0x01020304}, nullptr, 102);
        engine::SampleDescription description;
        description.bitDepth = c.depth;
        description.channels = 2;
        description.sampleRate = 48000;
        first->startOfflineRendering(description, true);
        second->startOfflineRendering(description, false);
        float frames[4] = {0.5f, -0.25f, 1.0f, 0.0f};
        // The outputs take turns with blocks of 2, 2 and 1 frames, so the shared connection must
        // keep the order of the calls and tag each block with its own id.
        first->writeOfflineRenderedInterleavedSamples(frames, 2);
        second->writeOfflineRenderedInterleavedSamples(frames, 2);
        first->writeOfflineRenderedInterleavedSamples(frames, 1);
        first->finishedOfflineRendering(false);
        EXPECT_TRUE(mvr::core::streamedDataSocket) << "kept for the second output";
        second->finishedOfflineRendering(true);
        // The last output has to drop the socket before received() is called below, since that
        // waits for the close.
        EXPECT_FALSE(mvr::core::streamedDataSocket);
        EXPECT_FALSE(mvr::core::streamedDataOutput);

        Bytes expected;
        auto block = [&](int32_t id, size_t frameCount) {
            // Half of the sample bytes is one stereo frame: 4, 6 or 8 bytes for the three depths,
            // so a single 24-bit frame announces 6.
            size_t const bytes = c.samples.size() / 2 * frameCount;
            appendBigEndian32(expected, id);
            appendBigEndian32(expected, int32_t(bytes));
            expected.insert(expected.end(), c.samples.begin(), c.samples.begin() + long(bytes));
        };
        block(7, 2);
        block(0x01020304, 2);
        block(7, 1);
        appendBigEndian32(expected, 7);
        appendBigEndian32(expected, -1);
        appendBigEndian32(expected, 0x01020304);
        appendBigEndian32(expected, -1);
        EXPECT_EQ(application.received(), expected);
        EXPECT_TRUE(application.closedByPeer());
        EXPECT_EQ(application.connections(), 1);

        Bytes handshake = {0x69, 0x62, 0xE3, 0x44, 0x02};
        for (int i = 0; i < 2; ++i) {
            appendBigEndian32(handshake, 13);
            for (char ch : std::string("streamed-data"))
                handshake.push_back(uint8_t(ch));
        }
        EXPECT_EQ(application.handshake(), handshake);
        EXPECT_FALSE(first->isFailed());
        EXPECT_FALSE(second->isFailed());
    }
}

TEST(StreamedDataTest, AnApplicationThatDoesNotListenFailsTheStartWithTheSocketsMessage) {
    // A loopback port that was free a moment ago and on which nobody listens.
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    // The port must be read while the socket is open; address keeps it after the close.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(fd);
    EngineServerAt server(ntohs(address.sin_port));
    auto task = addTask(nullptr, {}, 100);
    auto output = addSubTask(task.get(), {"", 0, 0, 7}, nullptr, 101);
    engine::SampleDescription description;
    description.bitDepth = engine::SampleDescription::BIT_DEPTH_16;
    description.channels = 2;
    description.sampleRate = 48000;
    output->startOfflineRendering(description, true);
    EXPECT_TRUE(output->isFailed());
    EXPECT_FALSE(output->getErrorText().isEmpty());
    EXPECT_FALSE(mvr::core::streamedDataSocket);
    float frames[2] = {0.5f, 0.5f};
    // Writing and finishing after the failed start must still be possible, and the error counts as
    // reported by the end.
    output->writeOfflineRenderedInterleavedSamples(frames, 1);
    output->finishedOfflineRendering(true);
    EXPECT_TRUE(output->isErrorReported());
}

} // namespace

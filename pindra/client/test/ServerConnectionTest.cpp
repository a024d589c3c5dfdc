// The connection over a loopback socket to the stand-in application.
#include "pindra/client/test/ClientTestSupport.h"

using namespace clienttest;
using base::core::SmartPtr;
using base::core::String;

namespace {

// An engine connection's own set-up: it must run before create() hands the connection out.
class RecordingConnection : public pindra::client::RemoteServerConnection {
public:
    explicit RecordingConnection(base::core::Socket* socket) : RemoteServerConnection(socket) {}
    void initConnection(base::core::InputStream* in, base::core::OutputStream* out) override {
        RemoteServerConnection::initConnection(in, out);
        initialised = getObjectInput() != nullptr && getObjectOutput() != nullptr;
    }
    bool initialised = false;
};

} // namespace

TEST(ServerConnectionTest, CreateRunsTheMostDerivedSetUpBeforeItReturns) {
    pindra::protocol::ProtocolModel::getInstance();
    Peer peer(R"([{"op": "expect_close"}])");
    SmartPtr<base::core::Socket> socket = base::core::Socket::create(String("127.0.0.1"), peer.getPort());
    SmartPtr<RecordingConnection> connection = pindra::client::RemoteServerConnection::create<RecordingConnection>(socket.get());
    EXPECT_TRUE(connection->initialised);
    EXPECT_EQ(connection->getSocket(), socket.get());
    connection->close();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

struct CloseCase {
    char const* what;
    bool peerClosesFirst;
};

inline void PrintTo(CloseCase const& c, std::ostream* os) {
    *os << c.what;
}

class ServerConnectionCloseTest : public ::testing::TestWithParam<CloseCase> {};

// A second close, or a close after the peer has gone, changes nothing further; the peer sees the end of
// the connection and not a byte.
TEST_P(ServerConnectionCloseTest, ClosingAgainChangesNothing) {
    pindra::protocol::ProtocolModel::getInstance();
    Peer peer(GetParam().peerClosesFirst ? R"([{"op": "close"}])" : R"([{"op": "expect_close"}])");
    SmartPtr<pindra::client::RemoteServerConnection> connection =
        pindra::client::RemoteServerConnection::create(String("127.0.0.1"), peer.getPort());
    if (GetParam().peerClosesFirst) {
        EXPECT_EQ(peer.finish(), 0) << peer.report();
    }
    EXPECT_NO_THROW(connection->close());
    EXPECT_TRUE(connection->getSocket()->isClosed());
    EXPECT_NO_THROW(connection->close());
    EXPECT_TRUE(connection->getSocket()->isClosed());
    if (!GetParam().peerClosesFirst) {
        EXPECT_EQ(peer.finish(), 0) << peer.report();
    }
}

INSTANTIATE_TEST_SUITE_P(Order, ServerConnectionCloseTest,
                         ::testing::Values(CloseCase{"we_close_twice", false}, CloseCase{"peer_closed_first", true}),
                         [](::testing::TestParamInfo<CloseCase> const& info) { return std::string(info.param.what); });

// The Link component and node on a real session: the component's hooks reach the node and change what it
// does with the session, a start places beat 0, deactivation ends the session off the audio thread, and
// peers in other processes (quenda-link-peer) are seen in the peer count, the tempo and the start/stop
// state. Everything with a session runs inside a private network namespace (LinkNetworkTestSupport.h).
#include "model-gen/mavro_core/AbletonLinkComponentClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/LinkNetworkTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/transport/AbletonLinkComponent.h"
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"
#include "src/main/model-cpp/transport/LinkSession.h"
#include "src/main/model-cpp/transport/Transport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using mvr::core::AbletonLinkComponent;
using Node = mvr::core::AbletonLinkComponentNode;
constexpr int64_t QUARTER = int64_t(1) << 32;
constexpr unsigned int FRAMES = 512;

// Starts this executable again inside a private network namespace with only the session suites, and
// passes when they all pass there.
TEST(LinkNetworkTest, TheSessionTestsPassInAPrivateNetworkNamespace) {
    if (linktest::inPrivateNetwork())
        GTEST_SKIP() << "already inside";
    if (std::system("unshare -n true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no private network namespace here (unshare -n needs the right to make one)";
    char self[4096] = {};
    ssize_t const length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    char pattern[] = "/tmp/quenda-link-session-XXXXXX";
    int const fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string const command = std::string("env ") + linktest::PRIVATE_NETWORK_VARIABLE +
                                "=1 unshare -n sh -c 'ip link set lo up && exec \"$0\" --gtest_filter=\"$1\"' '" +
                                self + "' '" + linktest::SESSION_SUITES + "' > '" + pattern + "' 2>&1";
    int const status = std::system(command.c_str());
    std::ifstream in(pattern);
    std::stringstream output;
    output << in.rdbuf();
    std::remove(pattern);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.str();
    EXPECT_NE(output.str().find("[  PASSED  ]"), std::string::npos) << output.str();
}

// The component's reports, journalled before they take effect.
class JournallingLink : public AbletonLinkComponent {
public:
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        reports.push_back({message, arguments != nullptr && arguments->getCount() > 0 ? arguments->getInt(0) : 0});
        AbletonLinkComponent::onMessage(message, arguments);
    }
    std::vector<std::pair<unsigned int, int>> reports;
};

// The transport's start and stop requests, journalled instead of carried out.
class RequestJournallingTransport : public mvr::core::Transport {
public:
    void requestTransportStart() override { requests.push_back("start"); }
    void requestTransportStop() override { requests.push_back("stop"); }
    std::vector<std::string> requests;
};

class LinkSessionTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        QUENDA_SKIP_OUTSIDE_PRIVATE_NETWORK();
        NodeChangeFixture::SetUp();
        link = modeltest::withDefaults(new JournallingLink, mvr::core::AbletonLinkComponentClass::getInstance());
        transport = modeltest::withDefaults(new RequestJournallingTransport, mvr::core::TransportClass::getInstance());
        mvr::core::TransportClass::getInstance()->getAbletonLinkComponentRelationshipDefinition()->initValue(
            transport.get(), link.get());
        node.reset(static_cast<Node*>(link->doCreateNode()));
        mvr::core::EngineObject::assignNodeCreatedInPlace(link.get(), node.get());
        context.setSampleRate(48000.0);
        context.setLen(FRAMES);
    }
    void TearDown() override {
        if (node) {
            change([&] { link->deactivateLink(); });
            idle();
        }
        NodeChangeFixture::TearDown();
    }
    // One chunk stamped now.
    void chunk(int32_t signature = engine::TimeSignature::getTimeSignatureValue(4, 4, 16)) {
        context.setBlockTimeNanos(linktest::realtimeNanos());
        node->processf(&context, 0, engine::TimeSignature(signature));
    }
    std::shared_ptr<mvr::core::LinkSession> session() const { return link->getHolder()->instance; }
    std::vector<std::pair<unsigned int, int>> reports() {
        idle();
        std::vector<std::pair<unsigned int, int>> taken;
        taken.swap(link->reports);
        return taken;
    }
    // Chunks until a chunk reports something (empty when none did in time).
    std::vector<std::pair<unsigned int, int>> reportsOfTheFirstChunkThatHasSome() {
        std::vector<std::pair<unsigned int, int>> seen;
        linktest::eventually([&] {
            chunk();
            seen = reports();
            return !seen.empty();
        });
        return seen;
    }

    base::core::SmartPtr<RequestJournallingTransport> transport;
    base::core::SmartPtr<JournallingLink> link;
    std::unique_ptr<Node> node;
    engine::Context context;
};

TEST_F(LinkSessionTest, ActivationJoinsAtTheTempoAndAStartAloneIsRunningInItsFirstChunk) {
    change([&] { link->activateLink(100.0); });
    ASSERT_TRUE(node->isOnline());
    EXPECT_EQ(session()->captureAppSessionState().tempo(), 100.0);
    EXPECT_EQ(node->getSyncState(), Node::IDLE);
    EXPECT_EQ(node->getBeatTimes()[0], Node::BEAT_TIME_AT_RESET);
    chunk();
    EXPECT_NEAR(node->getLastTempo(), 100.0, 0.001);
    EXPECT_EQ(node->getTempos()[FRAMES - 1], node->getLastTempo());

    // Message 1: beat 0 at this chunk's first frame, and no other peer to wait for.
    change([&] { link->resetBeatTime(); });
    EXPECT_EQ(node->getSyncState(), Node::START_REQUESTED);
    chunk();
    EXPECT_EQ(node->getSyncState(), Node::RUNNING);
    EXPECT_NEAR(double(node->getBeatTimes()[0]), 0.0, double(QUARTER) / 1000.0);
    EXPECT_EQ(node->getBlockStartBeatTime(), node->getBeatTimes()[0]);
    // Running on: each chunk starts where the last ended.
    engine::BeatTime const end = node->getBeatTimes()[FRAMES];
    chunk();
    EXPECT_EQ(node->getBeatTimes()[0], end);
    EXPECT_TRUE(reports().empty()) << "no peers, no start/stop sync: nothing to report";
}

TEST_F(LinkSessionTest, TempoAndStartStopHooksReachTheSession) {
    // Message 0 before activation stays pending until the first chunk with a session.
    change([&] { link->requestSetTempo(133.0); });
    chunk();
    change([&] { link->activateLink(90.0); });
    chunk();
    EXPECT_NEAR(node->getLastTempo(), 133.0, 0.001);
    EXPECT_EQ(session()->captureAudioSessionState().tempo(), 133.0);

    // Message 7 reaches the session too, and a start then sets it playing.
    EXPECT_FALSE(session()->isStartStopSyncEnabled());
    change([&] { link->doSetUseStarStopSync(true); });
    EXPECT_TRUE(node->useStartStopSync());
    EXPECT_TRUE(session()->isStartStopSyncEnabled());
    change([&] { link->resetBeatTime(); });
    chunk();
    EXPECT_TRUE(session()->captureAudioSessionState().isPlaying());
    // The transport stops: the next chunk stops the session, and that is reported as a stop.
    node->setSyncState(Node::IDLE);
    chunk();
    chunk();
    EXPECT_FALSE(session()->captureAudioSessionState().isPlaying());
    EXPECT_EQ(reports(), (std::vector<std::pair<unsigned int, int>>{{AbletonLinkComponent::REPORT_STOP, 0}}));
}

TEST_F(LinkSessionTest, AfterDeactivationNothingIsWrittenAndTheSessionEndsOffTheAudioThread) {
    change([&] { link->activateLink(120.0); });
    std::weak_ptr<mvr::core::LinkSession> const held = session();
    change([&] { link->resetBeatTime(); });
    chunk();
    double const tempo = node->getLastTempo();
    // Message 4 comes while a session reference is still the node's: it goes back on the deletion ring.
    change([&] { link->deactivateLink(); });
    EXPECT_FALSE(node->isOnline());
    EXPECT_EQ(node->getSyncState(), Node::IDLE);
    EXPECT_FALSE(held.expired()) << "released by the object-manager thread, not by the message";
    idle();
    EXPECT_TRUE(held.expired());
    change([&] { link->resetBeatTime(); });
    chunk();
    for (unsigned int i = 0; i <= FRAMES; ++i)
        ASSERT_EQ(node->getBeatTimes()[i], Node::BEAT_TIME_AT_RESET) << i;
    for (unsigned int i = 0; i < FRAMES; ++i)
        ASSERT_EQ(node->getTempos()[i], tempo) << i;
    EXPECT_EQ(node->getSyncState(), Node::START_REQUESTED) << "nothing processed";

    // Activating again makes a new session; activating twice keeps it.
    change([&] { link->activateLink(120.0); });
    std::weak_ptr<mvr::core::LinkSession> const again = session();
    change([&] { link->activateLink(125.0); });
    EXPECT_EQ(session(), again.lock());
    idle();
    EXPECT_TRUE(node->isOnline());
    // A node made while Link is active follows the session from the start.
    Node rebuilt(link.get());
    EXPECT_TRUE(rebuilt.isOnline());
}

TEST_F(LinkSessionTest, APeerIsCountedItsTempoFollowedAndItsStartsAndStopsReported) {
    change([&] { link->activateLink(120.0); });
    change([&] { link->doSetUseStarStopSync(true); });
    linktest::Peer peer;
    ASSERT_TRUE(peer.isRunning());
    ASSERT_TRUE(linktest::eventually([&] { return session()->numPeers() == 1; }));
    chunk();
    EXPECT_EQ(reports(), (std::vector<std::pair<unsigned int, int>>{{AbletonLinkComponent::REPORT_NUM_PEERS, 1}}));
    EXPECT_EQ(link->getNumPeers(), 1);

    peer.send("tempo 140");
    EXPECT_TRUE(linktest::eventually([&] {
        chunk();
        return std::fabs(node->getLastTempo() - 140.0) < 0.01;
    })) << node->getLastTempo();

    // The peer's start while the transport is idle: message 5, and the transport is asked to start.
    peer.send("start");
    EXPECT_EQ(reportsOfTheFirstChunkThatHasSome(),
              (std::vector<std::pair<unsigned int, int>>{{AbletonLinkComponent::REPORT_START, 0}}));
    EXPECT_EQ(transport->requests, (std::vector<std::string>{"start"}));
    // The transport starts under Link; the peer's stop is message 6 and asks the transport to stop.
    node->setSyncState(Node::START_REQUESTED);
    chunk();
    peer.send("stop");
    EXPECT_EQ(reportsOfTheFirstChunkThatHasSome(),
              (std::vector<std::pair<unsigned int, int>>{{AbletonLinkComponent::REPORT_STOP, 0}}));
    EXPECT_EQ(transport->requests, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(LinkSessionTest, ACountOfTwoPeersIsReportedOnce) {
    change([&] { link->activateLink(120.0); });
    linktest::Peer first, second;
    ASSERT_TRUE(linktest::eventually([&] { return session()->numPeers() == 2; }));
    chunk();
    chunk();
    EXPECT_EQ(reports(), (std::vector<std::pair<unsigned int, int>>{{AbletonLinkComponent::REPORT_NUM_PEERS, 2}}));
    EXPECT_EQ(link->getNumPeers(), 2);
}

TEST_F(LinkSessionTest, AStartWithAPeerCountsInToTheSessionsNextBarLine) {
    change([&] { link->activateLink(120.0); });
    linktest::Peer peer;
    ASSERT_TRUE(linktest::eventually([&] { return session()->numPeers() == 1; }));
    // A fast session, so that the next 4/4 bar line is never far.
    change([&] { link->requestSetTempo(960.0); });
    chunk();
    change([&] { link->resetBeatTime(); });
    chunk();
    engine::BeatTime const first = node->getBeatTimes()[0];
    EXPECT_GE(first, -4 * QUARTER);
    EXPECT_LE(first, QUARTER / 100);
    // Counting in, every chunk ends before beat 0; the chunk whose last frame reaches it runs.
    bool running = linktest::eventually([&] {
        if (node->getSyncState() == Node::RUNNING)
            return true;
        EXPECT_EQ(node->getSyncState(), Node::COUNT_IN);
        EXPECT_LT(node->getBeatTimes()[FRAMES - 1], 0);
        chunk();
        return false;
    });
    ASSERT_TRUE(running);
    EXPECT_GE(node->getBeatTimes()[FRAMES - 1], 0);
    EXPECT_LT(node->getBlockStartBeatTime(), QUARTER) << "beat 0 falls in the running chunk or just before";
}

} // namespace

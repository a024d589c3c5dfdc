// What the engine sends: coalesced changes flushed when the request thread is idle, synchronous calls
// and their answers, custom buffers and the application's request capacity, checked on the bytes that
// the stand-in application decodes.
#include "pindra/client/test/ClientTestSupport.h"

#include "base/core/BoxedValues.h"
#include "pindra/client/CustomBuffer.h"
#include "pindra/client/LoginRefusedException.h"

#include <thread>

using namespace clienttest;
using base::core::SmartPtr;
using base::core::String;
using pindra::client::SynchronousCallFailedException;

namespace {

testmodel::TrackClass* trackClass() {
    return testmodel::TrackClass::getInstance();
}

std::string expectRequest(std::string const& request) {
    return R"({"op": "expect_request", "request": )" + request + "}";
}

std::string send(std::string const& message) {
    return R"({"op": "send", "message": )" + message + "}";
}

std::string script(std::vector<std::string> const& steps) {
    std::string text = "[" R"({"op": "expect_login"},)" + acceptStep();
    for (auto const& step : steps)
        text += ",\n" + step;
    return text + "]";
}

// Records one change of "arm" the next time the client empties its buffers, once it is asked to.
class ArmBuffer : public pindra::client::CustomBuffer {
public:
    ArmBuffer(pindra::client::Client* client, pindra::core::ModelObject* track) : CustomBuffer(client), mTrack(track) {}
    void sendChanges() override {
        ++calls;
        if (getClient() != nullptr && record)
            getClient()->sendAsyncAttributeValueChangeRequest(mTrack, trackClass()->getArmAttributeDefinition(), true);
        record = false;
    }
    int calls = 0;
    bool record = true;

private:
    pindra::core::ModelObject* mTrack;
};

} // namespace

class ClientSendTest : public ClientTest {
protected:
    TestClient* logIn(Peer& peer) {
        TestClient* c = connect(peer);
        c->start();
        EXPECT_TRUE(c->initialised.wait());
        return c;
    }
    testmodel::Track* track() const { return rootTrack(); }
};

// Changes coalesce in the reduction buffer; the end of the action's composite change flushes them while
// the request thread is idle.
TEST_F(ClientSendTest, RepeatedChangesLeaveAsOneRequestWithTheLastValue) {
    Peer peer(script({expectRequest(R"({"kind": "int32", "sync": false, "object": 5, "member": 4803, "value": 5})"),
                      R"({"op": "expect_close"})"}));
    TestClient* c = logIn(peer);
    c->onManagerThread([&] {
        for (int value : {3, 4, 5})
            c->sendAsyncAttributeValueChangeRequest(track(), trackClass()->getPitchBendRangeUpAttributeDefinition(),
                                                    value);
    });
    EXPECT_EQ(peer.waitFor("REQUEST").rfind("REQUEST ", 0), 0u) << peer.report();
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

struct SyncCase {
    char const* what;
    bool buffered;         // an asynchronous change is pending when the call starts
    char const* expected;  // the request the application reads
};

// Names the case in the test listing.
inline void PrintTo(SyncCase const& c, std::ostream* os) {
    *os << c.what;
}

class SynchronousCallTest : public ClientSendTest, public ::testing::WithParamInterface<SyncCase> {};

// Alone when nothing is buffered; otherwise the last request of one composite request.
TEST_P(SynchronousCallTest, GoesOutAtOnceBehindWhatIsBuffered) {
    SyncCase const& param = GetParam();
    Peer peer(script({expectRequest(param.expected), send(R"({"kind": "void_value"})"), R"({"op": "expect_close"})"}));
    TestClient* c = logIn(peer);
    bool waitingAfter = true;
    c->onManagerThread([&] {
        if (param.buffered)
            c->sendAsyncAttributeValueChangeRequest(track(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 11);
        c->sendAttributeValueChangeRequest(track(), trackClass()->getNameAttributeDefinition(), String("Lead"));
        waitingAfter = c->isWaitingForResponse() || !c->canAddRequests();
    });
    EXPECT_FALSE(waitingAfter);
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, SynchronousCallTest,
    ::testing::Values(
        SyncCase{"alone", false, R"({"kind": "string", "sync": true, "object": 5, "member": 4804, "value": "Lead"})"},
        SyncCase{"last_in_a_composite", true,
                 R"({"kind": "composite", "requests": [
                       {"kind": "int32", "sync": false, "object": 5, "member": 4803, "value": 11},
                       {"kind": "string", "sync": true, "object": 5, "member": 4804, "value": "Lead"}]})"}),
    [](::testing::TestParamInfo<SyncCase> const& info) { return std::string(info.param.what); });

TEST_F(ClientSendTest, AnInvocationReturnsTheApplicationsValue) {
    Peer peer(script({expectRequest(
                          R"({"kind": "invoke", "sync": true, "object": 5, "operation": 2975, "arguments": [{"double": 0.5}]})"),
                      send(R"({"kind": "int32_value", "value": 5})"), R"({"op": "expect_close"})"}));
    TestClient* c = logIn(peer);
    int32_t answer = 0;
    c->onManagerThread([&] {
        SmartPtr<base::core::Object> arguments[] = {SmartPtr<base::core::Object>(new base::core::Double(0.5))};
        SmartPtr<base::core::Object> result =
            c->invokeMethod(track(), trackClass()->getSetValueFromAutomationPlaybackOperationDefinition(), arguments, 1);
        if (auto* value = dynamic_cast<base::core::Int32*>(result.get()))
            answer = value->getInt32Value();
    });
    EXPECT_EQ(answer, 5);
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

// An error value is a failure the caller sees, not a call that returned nothing; the call no longer
// waits afterwards.
TEST_F(ClientSendTest, AnErrorAnswerFailsTheCall) {
    Peer peer(script({expectRequest(R"({"kind": "invoke", "sync": true, "object": 5, "operation": 2975, "arguments": []})"),
                      send(R"({"kind": "error_value"})"),
                      expectRequest(R"({"kind": "bool", "sync": true, "object": 5, "member": 4806, "value": true})"),
                      send(R"({"kind": "error_value"})"), R"({"op": "expect_close"})"}));
    TestClient* c = logIn(peer);
    std::vector<std::string> failures;
    bool waitingAfter = true;
    c->onManagerThread([&] {
        try {
            c->invokeMethod(track(), trackClass()->getSetValueFromAutomationPlaybackOperationDefinition(), nullptr, 0);
        } catch (SynchronousCallFailedException const& e) {
            failures.push_back(e.getMessage().getStdString());
        }
        try {
            c->sendAttributeValueChangeRequest(track(), trackClass()->getArmAttributeDefinition(), true);
        } catch (SynchronousCallFailedException const& e) {
            failures.push_back(e.getMessage().getStdString());
        }
        waitingAfter = c->isWaitingForResponse() || !c->canAddRequests();
    });
    EXPECT_EQ(failures, std::vector<std::string>(2, "The application answered a synchronous request with an error"));
    EXPECT_FALSE(waitingAfter);
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

// A value that came while no call waited answers no call: the next call waits for its own answer (and
// meanwhile applies what else arrives).
TEST_F(ClientSendTest, AStaleAnswerDoesNotAnswerTheNextCall) {
    Peer peer(script({send(R"({"kind": "int32_value", "value": 99})"),
                      send(R"({"kind": "user_added", "name": "marker", "id": 7})"),
                      expectRequest(R"({"kind": "invoke", "sync": true, "object": 5, "operation": 2975, "arguments": []})"),
                      send(R"({"kind": "user_added", "name": "late", "id": 8})"), send(R"({"kind": "int32_value", "value": 5})"),
                      R"({"op": "expect_close"})"}));
    TestClient* c = connect(peer);
    ASSERT_TRUE(c->startAndAwaitUser("marker"));
    int32_t answer = 0;
    size_t usersAfter = 0;
    c->onManagerThread([&] {
        SmartPtr<base::core::Object> result =
            c->invokeMethod(track(), trackClass()->getSetValueFromAutomationPlaybackOperationDefinition(), nullptr, 0);
        if (auto* value = dynamic_cast<base::core::Int32*>(result.get()))
            answer = value->getInt32Value();
        usersAfter = c->getObjectManager()->getUserCount();
    });
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(usersAfter, 5u) << "engine, alice, bob, marker and late";
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

struct EndCase {
    char const* what;
    bool peerCloses; // otherwise the engine is asked to stop while the call waits
};

// Names the case in the test listing.
inline void PrintTo(EndCase const& c, std::ostream* os) {
    *os << c.what;
}

class CallEndTest : public ClientSendTest, public ::testing::WithParamInterface<EndCase> {};

// A call whose answer can no longer come fails instead of waiting for ever.
TEST_P(CallEndTest, AWaitingCallFailsWhenTheConnectionEnds) {
    bool peerCloses = GetParam().peerCloses;
    Peer peer(script({expectRequest(R"({"kind": "int32", "sync": true, "object": 5, "member": 4803, "value": 1})"),
                      peerCloses ? R"({"op": "close"})" : R"({"op": "expect_close"})"}));
    TestClient* c = logIn(peer);
    std::string failure;
    std::thread caller([&] {
        c->onManagerThread([&] {
            try {
                c->sendAttributeValueChangeRequest(track(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 1);
            } catch (SynchronousCallFailedException const& e) {
                failure = e.getMessage().getStdString();
            }
        });
    });
    std::string line = peer.waitFor("REQUEST");
    EXPECT_EQ(line.rfind("REQUEST ", 0), 0u) << peer.report();
    if (!peerCloses)
        c->requestStop();
    caller.join();
    EXPECT_EQ(failure, "The connection closed before the answer to a synchronous request arrived");
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

INSTANTIATE_TEST_SUITE_P(Ends, CallEndTest,
                         ::testing::Values(EndCase{"peer_closes", true}, EndCase{"engine_stops", false}),
                         [](::testing::TestParamInfo<EndCase> const& info) { return std::string(info.param.what); });

// A custom buffer's changes join the same request, ahead of the reduction buffer's content.
TEST_F(ClientSendTest, CustomBufferChangesTravelWithTheSynchronousCall) {
    Peer peer(script({expectRequest(R"({"kind": "composite", "requests": [
                                          {"kind": "bool", "sync": false, "object": 5, "member": 4806, "value": true},
                                          {"kind": "int32", "sync": true, "object": 5, "member": 4803, "value": 4}]})"),
                      send(R"({"kind": "void_value"})"), R"({"op": "expect_close"})"}));
    TestClient* c = logIn(peer);
    SmartPtr<ArmBuffer> buffer;
    c->onManagerThread([&] {
        buffer = new ArmBuffer(c, track());
        c->addCustomBuffer(buffer.get());
        c->sendAttributeValueChangeRequest(track(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 4);
    });
    c->stop();
    EXPECT_EQ(buffer->getClient(), nullptr) << "the client's shutdown lets go of its buffers";
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

// The application's request capacity: a request waits for its permit, and a stop does not wait for it.
TEST_F(ClientSendTest, RequestsWaitForTheApplicationsCapacity) {
    std::string name = "client-test-capacity-" + std::to_string(getpid());
    Peer peer("[" R"({"op": "expect_login"},)" +
              acceptStep(R"(, "request_semaphore": ")" + name + R"(", "create_request_semaphore": true)") + "," +
              R"({"op": "wait_line"}, {"op": "release_request_permits", "count": 1},)" +
              expectRequest(R"({"kind": "int32", "sync": false, "object": 5, "member": 4803, "value": 6})") + "," +
              R"({"op": "expect_close"}])");
    TestClient* c = logIn(peer);
    c->onManagerThread([&] {
        c->sendAsyncAttributeValueChangeRequest(track(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 6);
    });
    peer.proceed();
    EXPECT_EQ(peer.waitFor("REQUEST").rfind("REQUEST ", 0), 0u) << peer.report();
    // A second request now waits for a permit that never comes.
    c->onManagerThread([&] {
        c->sendAsyncAttributeValueChangeRequest(track(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 7);
    });
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

class CustomBufferTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        TestClient* c = connectScripted();
        root = makeTrack(5);
        c->installReplicaForTest(root.get(), new pindra::client::ClientUser(String("engine"), 3, c));
        for (auto& buffer : buffers) {
            buffer = new ArmBuffer(c, root.get());
            buffer->record = false;
        }

    }
    void TearDown() override {
        // A buffer keeps a plain pointer to its client: it lets go before the client does.
        client->onManagerThread([&] {
            for (auto& buffer : buffers)
                buffer->removeFromClient();
        });
        ClientTest::TearDown();
    }
    // How often each buffer was asked for its changes by one flush.
    std::vector<int> flush() {
        std::vector<int> calls;
        client->onManagerThread([&] { client->emptyBufferIntoQueue(nullptr); });
        for (auto& buffer : buffers) {
            calls.push_back(buffer->calls);
            buffer->calls = 0;
        }
        return calls;
    }

    SmartPtr<testmodel::Track> root;
    SmartPtr<ArmBuffer> buffers[3];
};

TEST_F(CustomBufferTest, RemovingAnUnknownBufferOrOneTwiceLeavesTheOthers) {
    client->onManagerThread([&] {
        client->addCustomBuffer(buffers[0].get());
        client->addCustomBuffer(buffers[1].get());
        client->removeCustomBuffer(buffers[2].get());
    });
    EXPECT_EQ(flush(), (std::vector<int>{1, 1, 0}));
    client->onManagerThread([&] {
        client->removeCustomBuffer(buffers[0].get());
        client->removeCustomBuffer(buffers[0].get());
    });
    EXPECT_EQ(flush(), (std::vector<int>{0, 1, 0}));
    client->onManagerThread([&] { buffers[1]->removeFromClient(); });
    EXPECT_EQ(buffers[1]->getClient(), nullptr);
    EXPECT_EQ(flush(), (std::vector<int>{0, 0, 0}));
}

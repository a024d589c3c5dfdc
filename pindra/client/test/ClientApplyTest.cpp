// Applying the application's messages on the object-manager thread: requests through the stand-in
// application, and the client's own handlers (values, errors, users, locks, external references).
#include "pindra/client/test/ClientTestSupport.h"

#include "base/core/BoxedValues.h"
#include "pindra/core/InvalidExternalReferenceException.h"
#include "model-gen/pindra_protocol/CompositeRequestClass.h"
#include "src/main/model-cpp/requests/UserRemovedEvent.h"
#include "src/main/model-cpp/values/ErrorValue.h"
#include "src/main/model-cpp/values/Int32ProtocolValue.h"

#include <regex>
#include <set>

using namespace clienttest;
using base::core::SmartPtr;
using base::core::String;

namespace {

// Assertion reports throw while it lives, so that a report ends the action instead of the process.
struct ThrowingAssertions {
    ThrowingAssertions() { base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION); }
    ~ThrowingAssertions() { base::core::popAssertionInteractionMode(); }
};

std::string int32Change(int object, int value) {
    return R"({"op": "send", "message": {"kind": "int32", "object": )" + std::to_string(object) +
           R"(, "member": 4803, "value": )" + std::to_string(value) + "}}";
}

} // namespace

// A change for an object the replica lacks is reported and dropped. Its failure leaves the action, yet
// the flow-control permits come back: three such messages in a row (more than the two permits) do not
// stall the messages behind them.
TEST_F(ClientTest, ARequestForAnUnknownObjectIsReportedDroppedAndGivesItsPermitsBack) {
    ThrowingAssertions throwing;
    Peer peer("[" R"({"op": "expect_login"},)" + acceptStep() + "," + int32Change(42, 1) + "," + int32Change(43, 1) +
              "," + int32Change(44, 1) + "," + int32Change(5, 8) + "," +
              R"({"op": "send", "message": {"kind": "user_added", "name": "carol", "id": 9}},
                 {"op": "expect_close"}])");
    TestClient* c = connect(peer);
    std::string errors;
    ASSERT_TRUE(c->startAndAwaitUser("carol", &errors));

    std::vector<std::string> failures = c->recording->failures();
    ASSERT_EQ(failures.size(), 3u) << errors;
    for (int i = 0; i < 3; ++i) {
        std::string expected = "Unsupported operation: No object with id " + std::to_string(42 + i) +
                               " exists on the client. Change request: ";
        EXPECT_NE(failures[i].find(expected), std::string::npos) << failures[i];
        EXPECT_NE(errors.find(expected), std::string::npos) << "the report is on the error stream";
    }
    std::vector<std::string> hookCalls;
    c->onManagerThread([&] { hookCalls = rootTrack()->hookCalls; });
    EXPECT_EQ(hookCalls, std::vector<std::string>{"doSetPitchBendRangeUp 8"});
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

TEST_F(ClientTest, ACompositeAppliesItsPartsInOrderAndKeepsItsValueAsTheResponse) {
    Peer peer("[" R"({"op": "expect_login"},)" + acceptStep() + "," +
              R"({"op": "send", "message": {"kind": "composite", "requests": [
                     {"kind": "int32", "object": 5, "member": 4803, "value": 4},
                     {"kind": "int32_value", "value": 77},
                     {"kind": "composite", "requests": [{"kind": "int32", "object": 5, "member": 4803, "value": 6}]},
                     {"kind": "user_added", "name": "dave", "id": 12}]}},
                 {"op": "expect_close"}])");
    TestClient* c = connect(peer);
    ASSERT_TRUE(c->startAndAwaitUser("dave"));
    std::vector<std::string> hookCalls;
    bool received = false;
    int32_t response = 0;
    c->onManagerThread([&] {
        hookCalls = rootTrack()->hookCalls;
        received = c->hasReceivedResponse();
        if (auto* value = dynamic_cast<base::core::Int32*>(c->getResponse()))
            response = value->getInt32Value();
    });
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"doSetPitchBendRangeUp 4", "doSetPitchBendRangeUp 6"}));
    EXPECT_TRUE(received);
    EXPECT_EQ(response, 77);
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

// The client's handlers, on a replica set up without a login.
class ClientHandlerTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        TestClient* c = connectScripted();
        track = makeTrack(5);
        c->installReplicaForTest(track.get(), new pindra::client::ClientUser(String("engine"), 3, c));
    }
    void onManagerThread(std::function<void()> function) { client->onManagerThread(std::move(function)); }

    std::vector<int32_t> userIds() const {
        std::vector<int32_t> ids;
        for (auto const& user : client->getObjectManager()->getUsers())
            ids.push_back(user->getId());
        return ids;
    }

    SmartPtr<testmodel::Track> track;
};

TEST_F(ClientHandlerTest, ValuesAndErrorValuesAnswerWithTheValueOrWithNothing) {
    onManagerThread([&] {
        client->processResponse(pindra::protocol::Int32ProtocolValue::create(5).get());
        ASSERT_TRUE(client->hasReceivedResponse());
        auto* value = dynamic_cast<base::core::Int32*>(client->getResponse());
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getInt32Value(), 5);

        client->processResponse(pindra::protocol::ErrorValue::create().get());
        EXPECT_TRUE(client->hasReceivedResponse());
        EXPECT_EQ(client->getResponse(), nullptr);
    });
}

struct UserRemovalCase {
    int32_t removedId;
    std::vector<int32_t> expectedIds;
};

// Names the case in the test listing.
inline void PrintTo(UserRemovalCase const& c, std::ostream* os) {
    *os << c.removedId;
}

class UserRemovalTest : public ClientHandlerTest, public ::testing::WithParamInterface<UserRemovalCase> {};

TEST_P(UserRemovalTest, RemovesTheFirstUserWithTheIdOrNone) {
    onManagerThread([&] {
        pindra::core::ObjectManager* manager = client->getObjectManager();
        manager->addUser(new pindra::client::ClientUser(String("alice"), 1, client.get()));
        manager->addUser(new pindra::client::ClientUser(String("alice again"), 1, client.get()));
        client->processResponse(pindra::protocol::UserRemovedEvent::create(GetParam().removedId).get());
    });
    EXPECT_EQ(userIds(), GetParam().expectedIds);
}

INSTANTIATE_TEST_SUITE_P(Ids, UserRemovalTest,
                         ::testing::Values(UserRemovalCase{1, {3, 1}}, UserRemovalCase{3, {1, 1}},
                                           UserRemovalCase{77, {3, 1, 1}}));

TEST_F(ClientHandlerTest, AClientUserRaisesItsOwnLocksAndNeverCreatesOne) {
    onManagerThread([&] {
        pindra::client::ClientUser* own = client->getUser();
        SmartPtr<pindra::client::ClientUser> other(new pindra::client::ClientUser(String("bob"), 2, client.get()));
        client->getObjectManager()->addUser(other.get());
        // Nobody holds a lock, then another user does: neither gives this user one.
        EXPECT_EQ(own->requestLock(track.get()), nullptr);
        other->addLock(track.get());
        EXPECT_EQ(own->requestLock(track.get()), nullptr);
        // Its own lock comes back with the count raised.
        pindra::core::Lock* lock = other->requestLock(track.get());
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->getLockCount(), 2);
        EXPECT_EQ(lock, other->getLock(track.get()));
        // Giving the lock back drops it (the lock and its user hold each other until then).
        other->releaseLock(lock);
        EXPECT_EQ(other->getLock(track.get()), nullptr);
    });
}

struct ReferenceCase {
    char const* reference;
    bool resolves;
};

// Names the case in the test listing.
inline void PrintTo(ReferenceCase const& c, std::ostream* os) {
    *os << "\"" << c.reference << "\"";
}

class ExternalReferenceTest : public ClientHandlerTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(ExternalReferenceTest, NamesAReplicaObjectByItsDecimalId) {
    pindra::core::ReadOptions* options = client->getReadOptions();
    EXPECT_TRUE(options->shouldReadProperty(testmodel::TrackClass::getInstance()->getScratchAttributeDefinition()))
        << "every property is read, transient ones too";
    onManagerThread([&] {
        String reference(GetParam().reference);
        // Any relationship will do: it only names the place of the reference in the message.
        pindra::core::RelationshipDefinition* relationship =
            pindra::protocol::CompositeRequestClass::getInstance()->getRequestsRelationshipDefinition();
        if (GetParam().resolves) {
            EXPECT_EQ(options->resolveExternalObjectReference(relationship, reference), track.get());
        } else {
            EXPECT_THROW(options->resolveExternalObjectReference(relationship, reference),
                         pindra::core::InvalidExternalReferenceException);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(References, ExternalReferenceTest,
                         ::testing::Values(ReferenceCase{"5", true}, ReferenceCase{"4x", false},
                                           ReferenceCase{"", false}, ReferenceCase{"42", false},
                                           ReferenceCase{"-5", false}));

TEST_F(ClientHandlerTest, GetFindsTheClientOfAReplicaObjectAndNoneForAFreeObject) {
    SmartPtr<testmodel::Track> free = makeTrack(9);
    EXPECT_EQ(pindra::client::Client::get(track.get()), client.get());
    EXPECT_EQ(pindra::client::Client::get(free.get()), nullptr);
}

TEST_F(ClientHandlerTest, EveryLoginMakesAFreshResponseQueueSemaphoreName) {
    std::set<std::string> names;
    std::regex form("pindra-queue-capacity-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{2}4[0-9a-f]-[0-9a-f]{2}[89ab][0-9a-f]-"
                    "[0-9a-f]{12}");
    for (int i = 0; i < 16; ++i) {
        std::string name = client->getResponseQueueCapcitySemaphoreName().getStdString();
        EXPECT_TRUE(std::regex_match(name, form)) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 16u);
}

// A composite request whose list refers back to itself (the decoder resolves the reference) is freed
// after it was handled; the leak check of the sanitizer build sees it otherwise.
TEST_F(ClientTest, AMessageThatHoldsItselfIsFreedAfterItWasHandled) {
    ThrowingAssertions throwing;
    Peer peer("[" R"({"op": "expect_login"},)" + acceptStep() + "," +
              R"({"op": "send", "message": {"kind": "raw", "hex": "0000005f000000010000000100000003"}},
                 {"op": "send", "message": {"kind": "user_added", "name": "carol", "id": 9}},
                 {"op": "expect_close"}])");
    TestClient* c = connect(peer);
    std::string errors;
    EXPECT_TRUE(c->startAndAwaitUser("carol", &errors));
    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
}

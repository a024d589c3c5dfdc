// Logging in against the stand-in application on loopback: the bytes of the login request, the replica
// read from the document data, the users, refusals and broken replies.
#include "pindra/client/test/ClientTestSupport.h"

#include <regex>
#include <semaphore.h>
#include <fcntl.h>

#include "base/core/SharedResourceName.h"

using namespace clienttest;
using base::core::SmartPtr;
using base::core::String;

namespace {

std::vector<std::string> userNames(pindra::core::ObjectManager* manager) {
    std::vector<std::string> names;
    for (auto const& user : manager->getUsers())
        names.push_back(user->getName().getStdString() + "#" + std::to_string(user->getId()));
    return names;
}

std::vector<std::string> lines(std::string const& text) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

} // namespace

TEST_F(ClientTest, LogsInReadsTheReplicaAndAppliesAPeerChangeWithoutEchoingIt) {
    Peer peer("[" R"({"op": "expect_login"},)" + acceptStep() + "," +
              R"({"op": "send", "message": {"kind": "int32", "object": 5, "member": 4803, "value": 7}},
                 {"op": "send", "message": {"kind": "user_added", "name": "carol", "id": 9}},
                 {"op": "expect_close"}])");
    TestClient* c = connect(peer);
    ASSERT_TRUE(c->startAndAwaitUser("carol"));

    std::vector<std::string> hookCalls;
    int32_t rootId = 0, pitch = 0;
    std::string name;
    std::vector<std::string> users;
    pindra::client::Client* registered = nullptr;
    c->onManagerThread([&] {
        testmodel::Track* track = rootTrack();
        hookCalls = track->hookCalls;
        rootId = track->getManagedObjectId();
        pitch = track->getPitchBendRangeUp();
        name = track->getName().getStdString();
        users = userNames(c->getObjectManager());
        registered = pindra::client::Client::get(track);
    });
    EXPECT_EQ(rootId, 5);
    EXPECT_EQ(name, "Bass");
    EXPECT_EQ(pitch, 7);
    // The change went through the do-set hook, not the public setter.
    EXPECT_EQ(hookCalls, std::vector<std::string>{"doSetPitchBendRangeUp 7"});
    // The client's own user first, then those of the reply in their order, then the added one.
    EXPECT_EQ(users, (std::vector<std::string>{"engine#3", "alice#1", "bob#2", "carol#9"}));
    EXPECT_EQ(registered, c);
    EXPECT_EQ(c->getUser()->getName().getStdString(), "engine");

    c->stop();
    // The peer saw nothing after the login request but the end of the connection: no echo.
    EXPECT_EQ(peer.finish(), 0) << peer.report();
    // An empty login request: class id 79 and three empty binary strings.
    EXPECT_EQ(peer.linesOf("LOGIN"), std::vector<std::string>{"0000004f000000000000000000000000"});
    EXPECT_EQ(pindra::client::Client::get(c->getRootObject()), nullptr) << "a shut-down client stays registered";
}

struct FailedLoginCase {
    char const* what;
    char const* answer; // the peer's step after the login request
    char const* expectedLine;
};

// Names the case in the test listing.
inline void PrintTo(FailedLoginCase const& c, std::ostream* os) {
    *os << c.what;
}

class FailedLoginTest : public ClientTest, public ::testing::WithParamInterface<FailedLoginCase> {};

// Each failure gives exactly one line on the error stream, no object manager, and both threads end.
TEST_P(FailedLoginTest, WritesOneLineAndEndsBothThreads) {
    FailedLoginCase const& c = GetParam();
    Peer peer(std::string("[") + R"({"op": "expect_login"},)" + c.answer + "]");
    TestClient* client = connect(peer);
    ::testing::internal::CaptureStderr();
    client->start();
    client->waitForStop();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(errors), std::vector<std::string>{c.expectedLine}) << c.what;
    EXPECT_EQ(client->getObjectManager(), nullptr);
    EXPECT_EQ(client->initialised.wait(0), false);
    peer.finish();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailedLoginTest,
    ::testing::Values(
        FailedLoginCase{"refused", R"({"op": "refuse", "reason": "nope"})", "Login failed: nope"},
        FailedLoginCase{"refused without a reason", R"({"op": "refuse", "reason": ""})", "Login failed: "},
        FailedLoginCase{"the null marker", R"({"op": "send", "message": {"kind": "null"}})",
                        "Login failed: Unknown class name: "},
        FailedLoginCase{"closed before answering", R"({"op": "close"})", "Login failed: "},
        // The document data is a track cut short after its id.
        FailedLoginCase{"a replica that cannot be read", R"({"op": "accept", "document_hex": "000003e900000005"})",
                        "Login failed: Could not read an object of class core.object: End of stream"}),
    [](::testing::TestParamInfo<FailedLoginCase> const& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(ClientTest, NamedResponseQueueSemaphoreGivesBackOnePermitPerAppliedMessage) {
    // The application takes a permit before each message; once all are applied it has both back.
    Peer peer("[" R"({"op": "expect_login", "semaphore": "named"},)" + acceptStep() + "," +
              R"({"op": "send", "flow_control": true, "message": {"kind": "int32", "object": 5, "member": 4803, "value": 3}},
                 {"op": "send", "flow_control": true, "message": {"kind": "int32", "object": 5, "member": 4803, "value": 4}},
                 {"op": "send", "flow_control": true, "message": {"kind": "int32", "object": 5, "member": 4803, "value": 5}},
                 {"op": "expect_response_permits", "value": 2},
                 {"op": "expect_close"}])");
    TestClient* c = connect(peer);
    c->useNamedSemaphore = true;
    c->start();
    ASSERT_TRUE(c->initialised.wait());
    // The peer has read the login request by now: its first report lines are there.
    std::string login = peer.readLine();
    std::string semaphore = peer.readLine();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(semaphore, match, std::regex(R"re("name": "([^"]+)", "value": (\d+))re")))
        << semaphore;
    std::string name = match[1];
    EXPECT_EQ(match[2], "2") << "the semaphore starts with the response-queue capacity";
    EXPECT_TRUE(std::regex_match(name, std::regex("pindra-queue-capacity-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{2}4[0-9a-f]-"
                                                  "[0-9a-f]{2}[89ab][0-9a-f]-[0-9a-f]{12}")))
        << name;
    EXPECT_EQ(login, "LOGIN 0000004f00000000000000000000003a" + hex(std::vector<unsigned char>(name.begin(), name.end())));
    ASSERT_EQ(peer.readLine(), "SEMAPHORE {\"value\": 2}") << peer.report();

    c->stop();
    EXPECT_EQ(peer.finish(), 0) << peer.report();
    // shutdown() removed the name from the system.
    sem_t* gone = sem_open(base::core::getSharedResourceName(String(name.c_str())).c_str(), 0);
    EXPECT_EQ(gone, SEM_FAILED);
    if (gone != SEM_FAILED)
        sem_close(gone);
}

TEST_F(ClientTest, ASemaphoreNameThatIsTakenIsLeftToItsOwnerAndTheLoginGoesOnWithoutOne) {
    String taken("pindra-queue-capacity-test-taken-" + std::to_string(getpid()));
    std::string system = base::core::getSharedResourceName(taken);
    sem_t* foreign = sem_open(system.c_str(), O_CREAT | O_EXCL, 0600, 5);
    ASSERT_NE(foreign, SEM_FAILED) << std::strerror(errno);

    Peer peer("[" R"({"op": "expect_login", "semaphore": "empty"},)" + acceptStep() + R"(, {"op": "expect_close"}])");
    TestClient* c = connect(peer);
    c->useNamedSemaphore = true;
    c->fixedSemaphoreName = taken;
    ::testing::internal::CaptureStderr();
    c->start();
    bool initialised = c->initialised.wait();
    c->stop();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(initialised);
    EXPECT_EQ(peer.finish(), 0) << peer.report();
    EXPECT_NE(errors.find("Could not create named semaphore for request queue capacity: Could not create named "
                          "server semaphore " +
                          taken.getStdString() + ": "),
              std::string::npos)
        << errors;

    // Still the foreign one, with its own count.
    int value = -1;
    sem_getvalue(foreign, &value);
    EXPECT_EQ(value, 5);
    sem_close(foreign);
    sem_t* again = sem_open(system.c_str(), 0);
    EXPECT_NE(again, SEM_FAILED);
    if (again != SEM_FAILED)
        sem_close(again);
    sem_unlink(system.c_str());
}

struct PeerSemaphoreNameCase {
    char const* name;
    char const* expectedError;
};

// Names the case in the test listing.
inline void PrintTo(PeerSemaphoreNameCase const& c, std::ostream* os) {
    *os << c.name;
}

class PeerSemaphoreNameTest : public ClientTest, public ::testing::WithParamInterface<PeerSemaphoreNameCase> {};

// A name from the application is opened only when it is a plain identifier; otherwise, or when it names
// nothing, the login goes on without the semaphore.
TEST_P(PeerSemaphoreNameTest, IsRefusedOrReportedAndTheLoginGoesOn) {
    PeerSemaphoreNameCase const& c = GetParam();
    Peer peer("[" R"({"op": "expect_login"},)" + acceptStep(std::string(R"(, "request_semaphore": ")") + c.name + "\"") +
              R"(, {"op": "expect_close"}])");
    TestClient* client = connect(peer);
    ::testing::internal::CaptureStderr();
    client->start();
    bool initialised = client->initialised.wait();
    client->stop();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(initialised);
    EXPECT_EQ(peer.finish(), 0) << peer.report();
    EXPECT_NE(errors.find(std::string("Could not connect to request queue capacity semaphore") + c.expectedError),
              std::string::npos)
        << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PeerSemaphoreNameTest,
    ::testing::Values(PeerSemaphoreNameCase{"../../dev/shm/x", ": the name is not a plain identifier"},
                      PeerSemaphoreNameCase{"a/b", ": the name is not a plain identifier"},
                      PeerSemaphoreNameCase{"with space", ": the name is not a plain identifier"},
                      PeerSemaphoreNameCase{"nobody-has-this-semaphore",
                                            "Could not create named client semaphore nobody-has-this-semaphore: "}));

// The response-queue semaphore is made before the login; a refused login must not leave its name behind.
TEST_F(ClientTest, ARefusedLoginLeavesNoSemaphoreNameBehind) {
    Peer peer("[" R"({"op": "expect_login", "semaphore": "named"}, {"op": "refuse", "reason": "nope"}])");
    TestClient* c = connect(peer);
    c->useNamedSemaphore = true;
    ::testing::internal::CaptureStderr();
    c->start();
    c->waitForStop();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "Login failed: nope\n");
    EXPECT_EQ(peer.finish(), 0) << peer.report();
    std::vector<std::string> semaphore = peer.linesOf("SEMAPHORE");
    ASSERT_EQ(semaphore.size(), 1u) << peer.report();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(semaphore[0], match, std::regex(R"re("name": "([^"]+)")re")));
    std::string system = base::core::getSharedResourceName(String(std::string(match[1]).c_str()));

    client = nullptr;
    sem_t* left = sem_open(system.c_str(), 0);
    EXPECT_EQ(left, SEM_FAILED);
    if (left != SEM_FAILED) {
        sem_close(left);
        sem_unlink(system.c_str());
    }
}

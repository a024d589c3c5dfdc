// The client's threads over a scripted connection: how many messages wait for the object manager,
// the idle flush, and stopping.
#include "pindra/client/test/ClientTestSupport.h"

#include "src/main/model-cpp/requests/UserAddedEvent.h"
#include "src/main/model-cpp/requests/UserInfo.h"

#include <mutex>
#include <thread>

using namespace clienttest;
using base::core::SmartPtr;
using base::core::String;

namespace {

std::vector<unsigned char> userAdded(std::string const& name, int id) {
    SmartPtr<pindra::protocol::UserInfo> info = pindra::protocol::UserInfo::create(String(name.c_str()), id);
    return encode(pindra::protocol::UserAddedEvent::create(info.get()).get());
}

} // namespace

// While the object manager is busy, the response thread posts two messages and then holds the third it
// has read; it reads the fourth only after one of them was applied.
TEST_F(ClientTest, AtMostTwoMessagesArePostedAndNotYetAppliedStress) {
    TestClient* c = connectScripted();
    c->watcher = new UserWatcher("u6");
    std::vector<size_t> starts;
    std::vector<unsigned char> messages;
    for (int i = 1; i <= 6; ++i) {
        starts.push_back(messages.size());
        std::vector<unsigned char> bytes = userAdded("u" + std::to_string(i), 10 + i);
        messages.insert(messages.end(), bytes.begin(), bytes.end());
    }
    size_t const base = loginReply().size();

    Signal thirdIsRead;
    std::atomic<int> mostWaiting{0};
    scripted->input()->onRead = [&](size_t position) {
        for (size_t k = 0; k < starts.size(); ++k) {
            if (position != base + starts[k])
                continue;
            // About to read message k + 1: messages 1 to k are posted.
            int waiting = static_cast<int>(k) - c->watcher->added.load();
            int seen = mostWaiting.load();
            while (waiting > seen && !mostWaiting.compare_exchange_weak(seen, waiting)) {
            }
            if (k == 2)
                thirdIsRead.fire();
        }
    };
    scripted->input()->push(loginReply());
    c->start();
    ASSERT_TRUE(c->initialised.wait());
    // Keeps the object manager busy until the response thread has posted two and reads the third.
    c->getObjectManager()->asyncExec([&] { thirdIsRead.wait(); });
    scripted->input()->push(messages);

    ASSERT_TRUE(c->watcher->arrived.wait());
    EXPECT_EQ(mostWaiting.load(), 2);
    EXPECT_EQ(c->watcher->added.load(), 6);
    c->stop();
}

struct StopCase {
    char const* what;
    int callers;
};

// Names the case in the test listing.
inline void PrintTo(StopCase const& c, std::ostream* os) {
    *os << c.what;
}

class RequestStopTest : public ClientTest, public ::testing::WithParamInterface<StopCase> {};

// However often and from however many threads a stop is asked for, the connection is closed once and
// both threads end.
TEST_P(RequestStopTest, ClosesTheConnectionOnceStress) {
    TestClient* c = connectScripted();
    scripted->input()->push(loginReply());
    c->start();
    ASSERT_TRUE(c->initialised.wait());
    std::vector<std::thread> callers;
    for (int i = 0; i < GetParam().callers; ++i)
        callers.emplace_back([c] {
            c->requestStop();
            c->requestStop();
        });
    for (auto& caller : callers)
        caller.join();
    c->waitForStop();
    EXPECT_EQ(scripted->closeCount.load(), 1);
    EXPECT_TRUE(c->isStopRequested());
}

INSTANTIATE_TEST_SUITE_P(Callers, RequestStopTest,
                         ::testing::Values(StopCase{"one", 1}, StopCase{"eight", 8}),
                         [](::testing::TestParamInfo<StopCase> const& info) { return std::string(info.param.what); });

// An idle request thread with nothing buffered writes nothing after the login request.
TEST_F(ClientTest, AnIdleClientWritesOnlyTheLoginRequest) {
    TestClient* c = connectScripted();
    c->watcher = new UserWatcher("late");
    scripted->input()->push(loginReply());
    c->start();
    ASSERT_TRUE(c->initialised.wait());
    // A message applied after the idle thread's first NoAction: the end of its composite change finds the
    // buffer empty too.
    scripted->input()->push(userAdded("late", 4));
    ASSERT_TRUE(c->watcher->arrived.wait());
    c->stop();
    EXPECT_EQ(hex(scripted->written), "0000004f000000000000000000000000");
}

// A stop requested while the response thread is blocked in a read ends in exactly one shutdown.
TEST_F(ClientTest, AStopDuringARead) {
    TestClient* c = connectScripted();
    scripted->input()->push(loginReply());
    c->start();
    ASSERT_TRUE(c->initialised.wait());
    SmartPtr<testmodel::Track> root(static_cast<testmodel::Track*>(c->getRootObject()));
    EXPECT_EQ(pindra::client::Client::get(root.get()), c);
    c->stop();
    EXPECT_EQ(pindra::client::Client::get(root.get()), nullptr);
    EXPECT_EQ(c->shutdowns.load(), 1);
    EXPECT_EQ(c->recording->failures(), std::vector<std::string>{});
}

// Clients log in and shut down while other threads look their roots up: the registry is shared by all.
TEST_F(ClientTest, TheRegistryServesLookupsWhileClientsComeAndGoStress) {
    constexpr int CLIENTS = 4;
    std::vector<SmartPtr<ScriptedConnection>> connections;
    std::vector<SmartPtr<TestClient>> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        connections.push_back(new ScriptedConnection);
        clients.push_back(new TestClient(connections.back().get(), model.get()));
        connections.back()->input()->push(loginReply());
    }
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    std::vector<SmartPtr<testmodel::Track>> roots(CLIENTS);
    std::vector<std::thread> readers;
    for (int i = 0; i < CLIENTS; ++i)
        readers.emplace_back([&] {
            SmartPtr<testmodel::Track> probe = makeTrack(1);
            while (!done.load()) {
                if (pindra::client::Client::get(probe.get()) != nullptr)
                    found.fetch_add(1);
            }
        });
    // One login after the other: the object managers' own registry (of the model framework) is not made
    // for managers created at the same time.
    for (int i = 0; i < CLIENTS; ++i) {
        clients[i]->start();
        ASSERT_TRUE(clients[i]->initialised.wait());
        roots[i] = static_cast<testmodel::Track*>(clients[i]->getRootObject());
        EXPECT_EQ(pindra::client::Client::get(roots[i].get()), clients[i].get());
    }
    for (auto& c : clients)
        c->stop();
    done.store(true);
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(found.load(), 0) << "a free object belongs to no client";
    for (auto const& root : roots)
        EXPECT_EQ(pindra::client::Client::get(root.get()), nullptr);
}

// Concurrency of the plug-in host: many threads queueing actions at once, and registry lookups while
// the id array is being replaced.
#include "base/test/HangBound.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using base::core::SmartPtr;

namespace {

TEST(PluginHostStressTest, ActionsFromManyThreadsAllRunOnceOnTheLoopInEachThreadsOrder) {
    plugin_host_test::Xvfb server;
    ASSERT_TRUE(server.start()) << "Xvfb did not come up";
    SmartPtr<PluginHost> host(new PluginHost(false));

    constexpr int THREADS = 4;
    constexpr int ACTIONS_PER_THREAD = 2000; // together well below the queue's capacity
    std::vector<std::vector<int>> seen(THREADS);
    // seen, total and allOnLoopThread are plain variables without a lock: the actions alone write
    // them, one after another on the loop's thread, and the test reads them after run() has
    // returned and the threads are joined.
    int total = 0;
    bool allOnLoopThread = true;
    std::promise<void> done;
    std::future<void> doneSignal = done.get_future();

    std::vector<std::thread> producers;
    for (int t = 0; t < THREADS; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < ACTIONS_PER_THREAD; ++i)
                host->asyncExec([&, t, i] {
                    seen[static_cast<size_t>(t)].push_back(i);
                    allOnLoopThread = allOnLoopThread && host->isMainThread();
                    if (++total == THREADS * ACTIONS_PER_THREAD)
                        done.set_value();
                });
        });
    // Waits on a thread of its own because this one is busy in run(). The check is an EXPECT, so
    // that shutdown() follows even after a timeout; otherwise run() would not return and nothing
    // could be joined.
    std::thread stopper([&] {
        EXPECT_EQ(doneSignal.wait_until(testsupport::hangDeadline()), std::future_status::ready);
        host->shutdown();
    });
    host->run();
    for (std::thread& producer : producers)
        producer.join();
    stopper.join();

    EXPECT_EQ(total, THREADS * ACTIONS_PER_THREAD);
    EXPECT_TRUE(allOnLoopThread);
    for (int t = 0; t < THREADS; ++t) {
        std::vector<int> const& order = seen[static_cast<size_t>(t)];
        // Producers may interleave freely, so the order is checked for each one by itself. The
        // fatal size check keeps the indexing below within bounds.
        ASSERT_EQ(order.size(), static_cast<size_t>(ACTIONS_PER_THREAD)) << t;
        for (int i = 0; i < ACTIONS_PER_THREAD; ++i)
            ASSERT_EQ(order[static_cast<size_t>(i)], i) << "thread " << t;
    }
}

class Registered : public base::core::Object {
public:
    explicit Registered(int id) : mId(id) {}
    int getId() const noexcept { return mId; }

private:
    int mId;
};

TEST(PluginHostStressTest, RegistryLookupsFromOtherThreadsSurviveTheGrowthOfTheIdArray) {
    PluginObjectRegistry<Registered> registry(base::core::Thread::getCurrentThreadId(), 4);
    constexpr int IDS = 3000;
    std::atomic<bool> finished{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            unsigned id = static_cast<unsigned>(r);
            while (!finished.load(std::memory_order_acquire)) {
                // The unsigned product wraps, and the modulus 3050 also yields ids from 3000 on,
                // which are never registered. Reader 0 starts at 0 and first asks for 12345 % 3050
                // = 145, which is no multiple of 7 and so has no object.
                id = (id * 1103515245u + 12345u) % (IDS + 50);
                Registered* object = registry.getObject(static_cast<int>(id));
                // Null is a correct answer for an id that is not registered, or not yet. Only an
                // object filed under another id counts as wrong.
                if (object != nullptr && object->getId() != static_cast<int>(id))
                    wrong.fetch_add(1);
            }
        });
    // Ids far apart make the array grow and be replaced many times.
    std::vector<SmartPtr<Registered>> objects;
    // Registers 0, 7, 14 up to 2996 on the thread whose id the registry was given. The vector
    // holds a reference to each object until the readers are joined, so the raw pointers they look
    // up stay valid.
    for (int id = 0; id < IDS; id += 7) {
        objects.emplace_back(new Registered(id));
        registry.putObject(id, objects.back().get());
    }
    finished.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int id = 0; id < IDS; id += 7)
        ASSERT_NE(registry.getObject(id), nullptr) << id;
}

} // namespace

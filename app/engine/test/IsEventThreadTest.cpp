// isEventThread: true only on the thread that runs the process's "Object Manager" loop.
#include "app/engine/EngineProcess.h"

#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/Runnable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Asks isEventThread with no thread registered, then with a running loop registered, from a task
// on that loop, from the test's thread and from a fresh one, and last with the registration
// cleared; only the task may see true.
TEST(IsEventThreadTest, TrueOnlyInsideTheObjectManagerLoop) {
    ASSERT_EQ(nullptr, mvr::core::getObjectManagerThread());
    EXPECT_FALSE(mvr::core::isEventThread());

    pindra::core::EventDrivenThread* loop = pindra::core::EventDrivenThread::createWithThread("Object Manager", 4);
    loop->start();
    mvr::core::setObjectManagerThread(loop);
    std::promise<bool> inside;
    loop->postEvent(new pindra::core::FunctionRunnable([&] { inside.set_value(mvr::core::isEventThread()); }));
    // get() blocks until the posted task has set the value, so the promise it captured by
    // reference is still in scope.
    EXPECT_TRUE(inside.get_future().get());
    EXPECT_FALSE(mvr::core::isEventThread());
    bool onOtherThread = true;
    // The join orders the thread's write before the read below, so a plain bool is enough.
    std::thread([&] { onOtherThread = mvr::core::isEventThread(); }).join();
    EXPECT_FALSE(onOtherThread);

    mvr::core::setObjectManagerThread(nullptr);
    loop->quit();
    loop->destroy();
    EXPECT_FALSE(mvr::core::isEventThread());
}

} // namespace

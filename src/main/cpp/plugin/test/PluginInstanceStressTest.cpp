// Concurrency of the plug-in instance: a plug-in reporting values from several threads at once, each
// report posted to the host's loop in a pooled action while the loop runs.
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using base::core::SmartPtr;

namespace {

TEST(PluginInstanceStressTest, ValueReportsFromManyThreadsAllReachTheLoopThroughThePool) {
    plugin_host_test::Xvfb server;
    ASSERT_TRUE(server.start()) << "Xvfb did not come up";
    SmartPtr<PluginHost> host(new PluginHost(false));
    SmartPtr<plugin_host_test::RecordingProxyHandler> handler(new plugin_host_test::RecordingProxyHandler);
    SmartPtr<plugin_host_test::TestPluginInstance> instance(new plugin_host_test::TestPluginInstance(host.get(), 1));
    instance->parameters = {{0, 10, "A"}, {1, 11, "B"}, {2, 12, "C"}, {3, 13, "D"}};
    instance->open();
    instance->init();
    instance->setPluginHostProxyHandler(handler.get());
    host->beginEvent();
    instance->afterSendingCreatePluginInstanceReply();
    host->endEvent();
    handler->batches.clear();

    constexpr int THREADS = 4;
    // Together below the pool's blocks, so that none may be dropped however slow the loop is.
    constexpr int REPORTS_PER_THREAD = 250;
    uint64_t droppedBefore = PluginInstance::getDroppedPostedCallCount();
    std::thread plugin([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < REPORTS_PER_THREAD; ++i)
                    instance->pluginChangedNormalizedValue(t, static_cast<unsigned>(10 + t), i / 1000.0);
            });
        for (std::thread& thread : threads)
            thread.join();
        host->asyncExec([&] { host->shutdown(); });
    });
    host->run();
    plugin.join();

    EXPECT_EQ(PluginInstance::getDroppedPostedCallCount(), droppedBefore);
    std::vector<int> perParameter(THREADS, 0);
    for (auto const& batch : handler->batches) {
        for (auto const& notification : batch->getNotifications()) {
            auto* update = static_cast<UpdateParameterNotification*>(notification.get());
            ++perParameter[static_cast<size_t>(update->getListPosition())];
        }
    }
    EXPECT_EQ(perParameter, std::vector<int>(THREADS, REPORTS_PER_THREAD));
}

} // namespace

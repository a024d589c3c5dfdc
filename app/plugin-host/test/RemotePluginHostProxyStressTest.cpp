// Two engine audio threads on one host while requests go out from the object-manager thread and the
// host is killed: the death is found once, wherever it shows first, and no thread is left waiting.
#include "app/plugin-host/test/HostProcessTestSupport.h"
#include "base/test/HangBound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using base::core::SmartPtr;
using base::core::String;
using host_process_test::HostProcessTest;
using host_process_test::RecordingManager;
using host_process_test::RecordingReplyHandler;

TEST_F(HostProcessTest, StressAudioThreadsAndRequestsWhileTheHostIsKilled) {
    bool const withInstances = hostAnswersRequests();
    RecordingManager manager;
    SmartPtr<RemotePluginHostProxy> proxy = start(&manager);
    std::vector<int32_t> instances;
    if (withInstances) {
        // With the host running requests, two instances give two workers to process through.
        for (int i = 0; i < 2; ++i)
            instances.push_back(proxy->createPluginInstance(PluginApiType::Vst2,
                                                            String(QUENDA_TEST_PLUGIN_DIR "vst2_effect.so"), String(),
                                                            String(), nullptr, nullptr));
        proxy->ping();
    }

    std::atomic<int> audioFailures{0};
    std::vector<std::thread> audio;
    for (int slot = 0; slot < 2; ++slot) {
        audio.emplace_back([&, slot] {
            SmartPtr<PluginIOState> io(new PluginIOState);
            SmartPtr<PluginAudioContext> context =
                proxy->createClientAudioContext(instances.empty() ? 1 : instances[static_cast<size_t>(slot)], io.get());
            for (;;) {
                try {
                    context->beginCallsFromAudioThread(slot);
                    context->doProcessAudio(64, false, true);
                    context->endCallsFromAudioThread();
                    // The host's death ends the calls without an exception.
                    if (context->hasFailed()) {
                        ++audioFailures;
                        return;
                    }
                } catch (base::core::IOException const&) {
                    context->endCallsFromAudioThread();
                    ++audioFailures;
                    return;
                }
            }
        });
    }
    std::vector<SmartPtr<RecordingReplyHandler>> handlers;
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread requests([&] {
        while (!stop) {
            SmartPtr<RecordingReplyHandler> handler(new RecordingReplyHandler);
            proxy->loadPreset(9, String("/tmp/none.fxp"), handler.get());
            proxy->setCurrentProgram(9, 0);
            handlers.push_back(handler);
            ++sent;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(proxy.get());
    for (auto& thread : audio)
        thread.join();
    // The audio threads only fail; the death is declared by whoever finds it first, the async reply reader
    // (its pipe ends) or a request that cannot be written, which on a busy machine may come a little after
    // the audio threads gave up. Wait for it, then for requests sent after it.
    testsupport::eventually([&] { return proxy->isDead() && manager.count() > 0; });
    int const sentBeforeTheDeath = sent.load();
    testsupport::eventually([&] { return sent.load() > sentBeforeTheDeath + 1; });
    stop = true;
    requests.join();

    EXPECT_TRUE(proxy->isDead());
    EXPECT_EQ(2, audioFailures.load()) << "every audio thread hears of the death";
    EXPECT_EQ(1u, manager.count());
    for (auto const& handler : handlers) {
        auto const errors = handler->getErrors();
        ASSERT_EQ(1u, errors.size()) << "each pending request hears of the death once";
        EXPECT_EQ(0u, errors[0].rfind("Plugin host died: ", 0)) << errors[0];
    }
    proxy->shutdown();
}

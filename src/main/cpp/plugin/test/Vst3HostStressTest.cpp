// The host context's spin lock under load: a plug-in thread keeps calling the host while the main
// thread destroys the instance; every call either completes against the live instance or finds none,
// and the host outlives the instance for as long as the plug-in holds it.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "src/main/cpp/vst3/Vst3Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Steinberg;
using plugin_host_test::SEPARATE_CLASS;

namespace {

class Vst3HostStressTest : public plugin_host_test::Vst3HostTest {};

TEST_F(Vst3HostStressTest, PluginCallsWhileTheInstanceGoesFindItWholeOrNotAtAll) {
    constexpr int ROUNDS = 40;
    for (int round = 0; round < ROUNDS; ++round) {
        Vst3PluginInstance* instance = create(SEPARATE_CLASS, round + 1);
        ASSERT_NE(instance, nullptr);
        Vst3Host* host3 = instance->getHost();
        void* handler = nullptr;
        ASSERT_EQ(host3->queryInterface(Vst::IComponentHandler_iid.data(), &handler), kResultOk);
        testing::internal::CaptureStderr();
        std::atomic<bool> started{false};
        int attached = 0;
        int detached = 0;
        std::thread plugin([&] {
            while (true) {
                tresult restart = module.callU32(handler, 6, Vst::kLatencyChanged);
                // Off the main thread an edit is refused while the instance is there, accepted as a
                // no-op once it is gone.
                tresult edit = module.callU32Double(handler, 4, 1, 0.5);
                started = true;
                if (restart == kResultFalse) {
                    EXPECT_EQ(edit, kResultOk);
                    ++detached;
                    break;
                }
                EXPECT_EQ(restart, kResultOk);
                ++attached;
            }
        });
        while (!started)
            std::this_thread::yield();
        host->destroyPluginInstance(instance);
        plugin.join();
        (void)testing::internal::GetCapturedStderr();
        EXPECT_GT(attached, 0);
        EXPECT_EQ(detached, 1);
        // The plug-in's own reference keeps the host; its last release frees it.
        EXPECT_EQ(module.callU32(handler, 6, Vst::kIoChanged), kResultFalse);
        EXPECT_EQ(module.call(handler, 2), 0);
    }
    EXPECT_EQ(module.state->liveObjects, 0);
}

} // namespace

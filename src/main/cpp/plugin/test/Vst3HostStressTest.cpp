// The host context's spin lock under load: a plug-in thread keeps calling the host while the main
// thread destroys the instance; every call either completes against the live instance or finds none,
// and the host outlives the instance for as long as the plug-in holds it. Resize requests, which hold a
// reference on the instance rather than the lock, never revive an instance whose last reference went
// (it would be destroyed twice: the sanitizers of the test builds report it); nor do context-menu requests,
// which hold one while the menu is built on the main thread.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "src/main/cpp/vst3/Vst3Host.h"
#include "src/main/cpp/vst3/Vst3ParameterContextMenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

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

TEST_F(Vst3HostStressTest, ResizeRequestsWhileTheInstanceGoesNeverReviveIt) {
    constexpr int ROUNDS = 40;
    constexpr int RESIZE_VIEW = 3;
    for (int round = 0; round < ROUNDS; ++round) {
        Vst3PluginInstance* instance = create(SEPARATE_CLASS, round + 1);
        ASSERT_NE(instance, nullptr);
        void* frame = nullptr;
        ASSERT_EQ(instance->getHost()->queryInterface(IPlugFrame_iid.data(), &frame), kResultOk);
        std::atomic<int> started{0};
        std::atomic<int> attached{0};
        std::vector<std::thread> plugin;
        // Two threads of the plug-in ask for sizes of a view that is not the instance's: refused while the
        // instance is there (with a reference taken and dropped each time), accepted as a no-op once gone.
        for (int t = 0; t < 2; ++t)
            plugin.emplace_back([&] {
                ViewRect rect{0, 0, 300, 200};
                bool first = true;
                while (true) {
                    tresult result = module.callPointers(frame, RESIZE_VIEW, nullptr, &rect);
                    if (first) {
                        started.fetch_add(1);
                        first = false;
                    }
                    if (result == kResultOk)
                        break;
                    EXPECT_EQ(result, kInvalidArgument);
                    attached.fetch_add(1);
                }
            });
        while (started.load() < 2)
            std::this_thread::yield();
        host->destroyPluginInstance(instance);
        for (std::thread& thread : plugin)
            thread.join();
        EXPECT_GT(attached.load(), 0);
        EXPECT_EQ(module.call(frame, 2), 0) << "the plug-in's reference was the host's last";
    }
    EXPECT_EQ(module.state->liveObjects, 0);
}

// A plug-in thread asks for parameter menus while the main thread destroys the instance: each request
// gets a menu from the live instance or none once it is going, and never reaches a freed one.
TEST_F(Vst3HostStressTest, ContextMenuRequestsWhileTheInstanceGoesGetAMenuOrNone) {
    constexpr int ROUNDS = 20;
    constexpr Vst::ParamID UNKNOWN = 4711; // an empty menu at once, without asking the engine
    std::vector<std::thread> plugins;
    std::atomic<int> menus{0};
    std::atomic<int> refusals{0};
    std::function<void(int)> round = [&](int r) {
        if (r > 0)
            plugins[size_t(r - 1)].join();
        if (r == ROUNDS) {
            host->shutdown();
            return;
        }
        Vst3PluginInstance* instance = create(SEPARATE_CLASS, r + 1);
        ASSERT_NE(instance, nullptr);
        void* face = nullptr;
        ASSERT_EQ(instance->getHost()->queryInterface(Vst::IComponentHandler3_iid.data(), &face), kResultOk);
        auto* handler = static_cast<Vst::IComponentHandler3*>(face);
        // Off the main thread each menu is built by the loop; after the first, the loop is asked to destroy
        // the instance while the plug-in goes on asking.
        plugins.emplace_back([&, handler, instance, r] {
            bool destroying = false;
            while (Vst::IContextMenu* menu = handler->createContextMenu(nullptr, &UNKNOWN)) {
                menu->release();
                menus.fetch_add(1);
                if (!destroying)
                    host->asyncExec([this, instance] { host->destroyPluginInstance(instance); });
                destroying = true;
            }
            refusals.fetch_add(1);
            handler->release();
            host->asyncExec([&round, r] { round(r + 1); });
        });
    };
    host->asyncExec([&round] { round(0); });
    host->run();
    EXPECT_EQ(refusals.load(), ROUNDS);
    EXPECT_GE(menus.load(), ROUNDS) << "every round's first request found the instance";
    EXPECT_EQ(module.state->liveObjects, 0);
}

} // namespace

// The host program's audio thread in this process, the test playing the engine's audio thread on its
// worker pipe: the process command is on the real-time path and allocates nothing once the instance's
// context is bound.
#include "app/plugin-host/RemotePluginAudioThread.h"
#include "app/plugin-host/RemotePluginHostProxyHandler.h"
#include "app/plugin-host/test/HostProcessTestSupport.h"
#include "base/core/NamedPipe.h"
#include "base/core/TextEncoding.h"
#include "src/main/cpp/plugin/LocalPluginHostProxy.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using base::core::NamedPipe;
using base::core::NamedServerPipe;
using base::core::SmartPtr;
using base::core::String;

namespace {

// Each test gets its own audio memory name and an audio context manager set up by init(1, true),
// and teardown undoes both in reverse. gtest runs TearDown() after a skipped SetUp() too, so
// teardown has to cope with an empty mName.
class RemotePluginAudioThreadTest : public plugin_host_test::XServerTest {
protected:
    void SetUp() override {
        if (!serverStarted)
            GTEST_SKIP() << "no X server for the plug-in host";
        mName = std::make_unique<plugin_host_test::PrivateAudioMemoryName>("audiothread");
        PluginAudioThreadContextManager::init(1, true);
    }
    void TearDown() override {
        PluginAudioThreadContextManager::shutdown();
        // After a skip no name was set, and the pipe directory is then left alone. The error_code
        // overload keeps a failed removal from throwing out of teardown.
        if (mName) {
            std::error_code ignored;
            std::filesystem::remove_all(NamedPipe::getPipeDirectory().getStdString(), ignored);
        }
        mName.reset();
    }

    std::unique_ptr<plugin_host_test::PrivateAudioMemoryName> mName;
};

TEST_F(RemotePluginAudioThreadTest, AProcessCommandAllocatesNothing) {
    SmartPtr<PluginHost> host(new PluginHost(false));
    SmartPtr<LocalPluginHostProxy> proxy(new LocalPluginHostProxy(host.get()));
    PluginInstance* instance = host->createPluginInstance(
        1, PluginApiType::Vst2, String(QUENDA_TEST_PLUGIN_DIR "vst2_recorder_parameters.so"), String(""));
    ASSERT_NE(nullptr, instance);
    // As the create request does: the instance's audio context comes from the host's handler.
    instance->setPluginHostProxyHandler(host->getPluginHostProxyHandler());
    instance->updateIOState();
    // Checked before the thread starts, so that leaving the test here abandons no running thread.
    ASSERT_NE(nullptr, instance->getAudioContext());
    String const base(std::string("a" + std::to_string(getpid())).c_str());
    // The server end exists before the thread starts and looks for it. The name uses the same base
    // and the "worker0" that goes with index 0 below.
    SmartPtr<NamedServerPipe> server = NamedServerPipe::create(
        plugin_host_program::RemotePluginHostProxyHandler::getPipeName(base, String("worker0")), true, true);
    SmartPtr<plugin_host_program::RemotePluginAudioThread> thread(
        new plugin_host_program::RemotePluginAudioThread(host.get(), base, 0));
    thread->start();
    SmartPtr<NamedPipe> worker = server->waitForClientToConnect(base::core::TextEncoding::getUTF8());
    base::core::OutputStream* out = worker->getOutputStream();
    base::core::InputStream* in = worker->getInputStream();
    auto process = [&] {
        host_process_test::sendProcessCommand(out, 0, 1, 64);
        // The read blocks until the thread has answered, so each command is finished before the
        // next one goes out and its work falls inside the counted stretch.
        return in->readInt32();
    };
    // This command has no answer, so nothing is read back for it.
    host_process_test::sendCommand(out, 0, 0, 1);
    // The first calls bind the context to the slot.
    EXPECT_EQ(1, process());
    EXPECT_EQ(1, process());
    // Counting starts after the binding calls and stops before the checks, whose own allocations
    // would otherwise be counted.
    enginetest::startCountingAllocations();
    int answered = 0;
    // Each answer is 1, so 200 commands add up to 200; a single 0 would leave 199.
    for (int i = 0; i < 200; ++i)
        answered += process();
    long const allocations = enginetest::stopCountingAllocations();
    EXPECT_EQ(200, answered);
    EXPECT_EQ(0, allocations) << "allocations in 200 process commands, on either end";
    // 3 is the end command. It has no answer either, so the join is what shows that the thread has
    // left its loop.
    out->writeByte(3);
    out->flush();
    thread->join();
}

} // namespace

// Test support of the VST 2 adapter's tests: a host on a private X server, the shared audio memory under
// a private name, our recording test plug-ins (their control blocks reached through the modules'
// exports) and the audio thread's part, played by the test's thread through the instance's context.
#pragma once

#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"
#include "src/main/cpp/test/plugins/Vst2TestPlugin.h"
#include "src/main/cpp/vst2/Vst2PluginInstance.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace plugin_host_test {

inline std::string recorderPath(char const* kind) {
    return std::string(QUENDA_TEST_PLUGIN_DIR) + "vst2_recorder_" + kind + ".so";
}

// One recording module: its control block, reset to the kind's defaults.
struct Recorder {
    explicit Recorder(char const* kind) : path(recorderPath(kind)) {
        // The host's own load of the same path finds this handle; modules are never closed.
        void* module = dlopen(path.c_str(), RTLD_NOW);
        EXPECT_NE(module, nullptr) << dlerror();
        if (module == nullptr)
            return;
        state = reinterpret_cast<Vst2TestStateProc>(dlsym(module, "testState"))();
        reinterpret_cast<Vst2TestResetProc>(dlsym(module, "testReset"))();
        callHost = reinterpret_cast<Vst2TestCallHostProc>(dlsym(module, "testCallHost"));
    }

    int count(int32_t opcode) const {
        int n = 0;
        for (int i = 0; i < state->callCount; ++i)
            n += state->calls[i].opcode == opcode ? 1 : 0;
        return n;
    }
    // The calls from `from` on, as opcodes.
    std::vector<int32_t> opcodes(int from = 0) const {
        std::vector<int32_t> result;
        for (int i = from; i < state->callCount; ++i)
            result.push_back(state->calls[i].opcode);
        return result;
    }

    std::string path;
    Vst2TestState* state = nullptr;
    Vst2TestCallHostProc callHost = nullptr;
};

class Vst2HostTest : public XServerTest {
protected:
    static constexpr int BLOCK = 64;

    void SetUp() override {
        ASSERT_TRUE(serverStarted) << "Xvfb did not come up";
        // A name of this process's own for the audio memory, which tests running at once would share.
        audioName = std::make_unique<PrivateAudioMemoryName>("vst2-");
        PluginAudioThreadContextManager::init(2, true);
        host = new PluginHost(false);
        host->setSampleRateAndBlockSize(48000, BLOCK);
    }
    void TearDown() override {
        if (host != nullptr) {
            std::vector<PluginInstance*> const instances = host->getPluginInstanceRegistry().getAllObjects();
            for (PluginInstance* instance : instances)
                host->destroyPluginInstance(instance);
        }
        host = nullptr;
        PluginAudioThreadContextManager::shutdown();
        audioName.reset();
    }

    // An open instance of the module with its IO state and audio context (its handler keeps the batches).
    Vst2PluginInstance* create(std::string const& path, int id = 1) {
        PluginInstance* instance =
            host->createPluginInstance(id, PluginApiType::Vst2, base::core::String(path.c_str()), base::core::String());
        instance->prepareBeforeGettingInstanceReply();
        instance->setPluginHostProxyHandler(handler.get());
        return dynamic_cast<Vst2PluginInstance*>(instance);
    }

    // The audio thread's side: bound to slot 0 around the work.
    template <typename F>
    void onAudioThread(PluginInstance* instance, F work) {
        PluginAudioContext* context = instance->getAudioContext();
        ASSERT_NE(context, nullptr);
        context->beginCallsFromAudioThread(0);
        work(*context);
        context->endCallsFromAudioThread();
    }
    void start(PluginInstance* instance) {
        onAudioThread(instance, [](PluginAudioContext& context) { context.doStartProcessing(); });
    }
    int process(PluginInstance* instance, bool reset = false, bool realtime = true) {
        int outcome = -1;
        onAudioThread(instance,
                      [&](PluginAudioContext& context) { outcome = context.doProcessAudio(BLOCK, reset, realtime); });
        return outcome;
    }

    PrivateAudioMemoryName name{"vst2-"};
    base::core::SmartPtr<PluginHost> host;
    std::unique_ptr<PrivateAudioMemoryName> audioName;
    base::core::SmartPtr<RecordingProxyHandler> handler{new RecordingProxyHandler};
};

} // namespace plugin_host_test

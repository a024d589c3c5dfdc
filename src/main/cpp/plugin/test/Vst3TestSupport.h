// Test support of the VST 3 adapter's tests: a host on a private X server and our logging VST 3 module,
// its control block reached through the module's exports, with its call log read as lines.
#pragma once

#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"
#include "src/main/cpp/test/plugins/vst3/Vst3TestModule.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace plugin_host_test {

// The logging module's classes.
inline constexpr char const* SEPARATE_CLASS = "5E9A0001111122223333444455556666";
inline constexpr char const* COMBINED_CLASS = "5E9A0002111122223333444455556666";
inline constexpr char const* NULL_CLASS = "5E9A0003111122223333444455556666";

// Direct access to the module that the host loads as a plug-in. Tests set the module's behaviour
// and read what it recorded through `state`, and use the function pointers to make it call back
// into the host. If loading fails, the pointers stay null and Vst3HostTest::SetUp stops on the
// null `state`.
struct LoggingModule {
    LoggingModule() {
        // The host's own load of the same path finds this handle; modules are never closed.
        void* module = dlopen(file().c_str(), RTLD_NOW);
        EXPECT_NE(module, nullptr) << dlerror();
        if (module == nullptr)
            return;
        // testState is called right away for the address of the control block; for the other
        // exports only the function is kept.
        state = reinterpret_cast<Vst3TestStateProc>(dlsym(module, "testState"))();
        reset = reinterpret_cast<Vst3TestResetProc>(dlsym(module, "testReset"));
        // The library stays loaded between tests of one process, so its state would carry over.
        // Google Test builds a new fixture per test, which makes this run before each one.
        reset();
        hostGetName = reinterpret_cast<Vst3TestHostGetNameProc>(dlsym(module, "testHostGetName"));
        hostCreateInstance = reinterpret_cast<Vst3TestHostCreateInstanceProc>(dlsym(module, "testHostCreateInstance"));
        hostQuery = reinterpret_cast<Vst3TestHostQueryProc>(dlsym(module, "testHostQuery"));
        call = reinterpret_cast<Vst3TestCallProc>(dlsym(module, "testCall"));
        callU32 = reinterpret_cast<Vst3TestCallU32Proc>(dlsym(module, "testCallU32"));
        callPointers = reinterpret_cast<Vst3TestCallPointersProc>(dlsym(module, "testCallPointers"));
        callU32Double = reinterpret_cast<Vst3TestCallU32DoubleProc>(dlsym(module, "testCallU32Double"));
        runLoopRegister = reinterpret_cast<Vst3TestRunLoopRegisterProc>(dlsym(module, "testRunLoopRegister"));
        runLoopPoke = reinterpret_cast<Vst3TestRunLoopPokeProc>(dlsym(module, "testRunLoopPoke"));
        contextMenu = reinterpret_cast<Vst3TestContextMenuProc>(dlsym(module, "testContextMenu"));
    }

    // The directory macro is joined without a separator and so has to end in a slash. The host is
    // given this bundle path, while file() names the library inside it for dlopen; both must lead
    // to the same file for the state to be shared.
    static std::string bundle() { return std::string(QUENDA_TEST_PLUGIN_DIR) + "LoggingTest.vst3"; }
    static std::string file() { return bundle() + "/Contents/x86_64-linux/LoggingTest.so"; }

    // The log from `from` on; `withQueries` false leaves the interface queries out.
    std::vector<std::string> lines(int from = 0, bool withQueries = true) const {
        std::vector<std::string> result;
        // Passing an earlier `lineCount` as `from` gives just what was logged since then.
        for (int i = from; i < state->lineCount; ++i) {
            std::string line = state->lines[i];
            if (withQueries || line.find(".queryInterface(") == std::string::npos)
                result.push_back(line);
        }
        return result;
    }
    // Compares whole lines, unlike count(), which looks for a part of a line.
    bool logged(std::string const& line) const {
        for (int i = 0; i < state->lineCount; ++i) {
            if (line == state->lines[i])
                return true;
        }
        return false;
    }
    // Counts lines, not occurrences: a line that holds `part` twice adds one.
    int count(std::string const& part) const {
        int n = 0;
        for (int i = 0; i < state->lineCount; ++i)
            n += std::string(state->lines[i]).find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    // Points into the loaded module, which owns the memory; the tests read and write it in place.
    Vst3TestState* state = nullptr;
    Vst3TestResetProc reset = nullptr;
    Vst3TestHostGetNameProc hostGetName = nullptr;
    Vst3TestHostCreateInstanceProc hostCreateInstance = nullptr;
    Vst3TestHostQueryProc hostQuery = nullptr;
    Vst3TestCallProc call = nullptr;
    Vst3TestCallU32Proc callU32 = nullptr;
    Vst3TestCallU32DoubleProc callU32Double = nullptr;
    Vst3TestCallPointersProc callPointers = nullptr;
    Vst3TestRunLoopRegisterProc runLoopRegister = nullptr;
    Vst3TestRunLoopPokeProc runLoopPoke = nullptr;
    Vst3TestContextMenuProc contextMenu = nullptr;
};

// Builds a fresh host around the logging module for each test. SetUp goes from the audio memory's
// name to the context manager to the host, and TearDown undoes this in reverse, since each step
// relies on the one before it.
class Vst3HostTest : public XServerTest {
protected:
    static constexpr int BLOCK = 64;

    void SetUp() override {
        ASSERT_TRUE(serverStarted) << "Xvfb did not come up";
        ASSERT_NE(module.state, nullptr);
        // A name of this process's own for the audio memory, which tests running at once would share.
        audioName = std::make_unique<PrivateAudioMemoryName>("vst3-");
        PluginAudioThreadContextManager::init(2, true);
        host = new PluginHost(false);
        host->setSampleRateAndBlockSize(48000, BLOCK);
    }
    void TearDown() override {
        // Google Test runs TearDown even after a fatal failure in SetUp, when there may be no host
        // yet.
        if (host != nullptr) {
            // The list is held in a local vector, so destroying instances can't disturb the loop
            // over it. Instances that a test left open are closed here.
            std::vector<PluginInstance*> const instances = host->getPluginInstanceRegistry().getAllObjects();
            for (PluginInstance* instance : instances)
                host->destroyPluginInstance(instance);
        }
        // The fixture lets go of the host while the audio contexts still exist; the manager is
        // shut down next and the private name given up last.
        host = nullptr;
        PluginAudioThreadContextManager::shutdown();
        audioName.reset();
    }

    // An open instance of a class of the logging module (its handler keeps the batches).
    Vst3PluginInstance* create(char const* classId, int id = 1, bool withHandler = true) {
        PluginInstance* instance = host->createPluginInstance(
            id, PluginApiType::Vst3, base::core::String(LoggingModule::bundle().c_str()), base::core::String(classId));
        instance->prepareBeforeGettingInstanceReply();
        if (withHandler)
            instance->setPluginHostProxyHandler(handler.get());
        // Gives null if the host made an instance of another type, which start() reports.
        return dynamic_cast<Vst3PluginInstance*>(instance);
    }

    // Built with the fixture and therefore before SetUp, which checks its `state` first.
    LoggingModule module;
    base::core::SmartPtr<PluginHost> host;
    std::unique_ptr<PrivateAudioMemoryName> audioName;
    // One handler per test, shared by the instances that create() connects to it.
    base::core::SmartPtr<RecordingProxyHandler> handler{new RecordingProxyHandler};
};

} // namespace plugin_host_test

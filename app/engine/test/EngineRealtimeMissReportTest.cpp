// What the audio thread had to allocate for itself reaches the error stream through the object-manager
// thread's idle tick of a running document: the document's object manager on an "Object Manager" event
// thread with the engine's 15 ms idle interval and the document's engine attached, and a modular root
// module (id and class as the application names them) whose node is running. The test thread stands in
// for the audio thread: it wires an input the model never planned, so that the node makes its converter
// there, and takes one message record more than the argument pool holds. Each case runs in a process of
// its own (the argument pool's line comes once per process), and that process's error stream must hold
// exactly one line for each miss, with the count and, for the converter, the module's class and id.
#include "app/engine/EngineDocumentObjectManager.h"
#include "app/engine/MavroEngine.h"
#include "base/core/TemporaryAllocator.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/MavroCoreModule.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/Model.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::EngineDocumentObjectManager;
using mvr::core::RootGenericModule;
using mvr::core::RootGenericModuleNode;

constexpr int32_t MODULE_ID = 500123;

pindra::core::Model* model() {
    static SmartPtr<pindra::core::Model> instance = [] {
        SmartPtr<pindra::core::Model> m(new pindra::core::Model());
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(m.get());
        mvr::core::MavroCoreModule::registerModule(m.get());
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(m.get());
        return m;
    }();
    return instance.get();
}

// The document's object manager, counting its idle ticks (after doing the document's idle work).
class CountingManager final : public EngineDocumentObjectManager {
public:
    void onIdle() override {
        EngineDocumentObjectManager::onIdle();
        ticks.fetch_add(1, std::memory_order_release);
    }
    std::atomic<long> ticks{0};
};

class AwakeRootNode final : public RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    bool shouldAutoSleepBasedOnThreshold() override { return false; }
};

// The patch of a plug-in device's contents, with a node that never sleeps.
class Patch final : public mvr::core::PluginRootGenericModule {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new AwakeRootNode(this); }
};

// A component with one stereo output, or with one input of the given type at an oversampling level.
class Part final : public mvr::core::ComponentNode {
public:
    explicit Part(engine::PortType input = 30, int oversampling = 0) : ComponentNode(nullptr), mInput(input) {
        setOversampling(oversampling);
    }
    unsigned int getNumInPorts() const override { return mInput == 30 ? 0 : 1; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int) const override { return mInput; }
    engine::PortType getOutPortType(unsigned int) const override { return 1; }
    engine::Outport* getOutport(unsigned int) override { return &output; }
    void connectInport(unsigned int, engine::Outport const* outport) override { connected = outport; }

    engine::AudioOutport output{128, 2};
    engine::Outport const* connected = nullptr;

private:
    engine::PortType mInput;
};

// The lines of text that the idle tick writes about real-time misses.
std::vector<std::string> realtimeLines(std::string const& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Real-time:", 0) == 0)
            found.push_back(line);
    return found;
}

enum class Miss { Converter, ArgumentPool, Both };

// A running document: its engine attached to the object manager, whose event thread ticks every 15 ms,
// and the patch's node built and wired. `miss` is forced from this thread, as the audio thread would; then
// the test waits for ten idle ticks and ends the process.
[[noreturn]] void runDocumentAndMiss(Miss miss) {
    model();
    if (base::core::getAllocatorForSize(engine::Arguments::POOL_BLOCK_SIZE) == nullptr)
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
    SmartPtr<mvr::core::MavroDocument> document(new mvr::core::MavroDocument);
    document->afterAllocation();
    for (pindra::core::PropertyDefinition* property :
         mvr::core::MavroDocumentClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(document.get());
    pindra::core::EventDrivenThread* thread = pindra::core::EventDrivenThread::createWithThread("Object Manager", 2);
    thread->setIdleInterval(15);
    SmartPtr<CountingManager> manager(new CountingManager);
    manager->initEngineDocumentObjectManager(nullptr, document.get(), thread);
    SmartPtr<mvr::preferences::DummyAudioHostApiIoDevice> device(
        new mvr::preferences::DummyAudioHostApiIoDevice(48000, 128));
    mvr::core::MavroEngine engine(document.get(), manager.get(), device.get());

    SmartPtr<Patch> patch(new Patch);
    patch->afterAllocation();
    patch->initId(MODULE_ID);
    auto* node = static_cast<RootGenericModuleNode*>(patch->createEngineObjectNodeHierarchy());
    Part source;
    node->doAddChildNode(RootGenericModule::COMPONENTS_TO_EXECUTE, &source, 0);
    thread->start();

    auto waitForTicks = [&](long count) {
        long const until = manager->ticks.load(std::memory_order_acquire) + count;
        while (manager->ticks.load(std::memory_order_acquire) < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    waitForTicks(2); // the document runs, with nothing to report
    Part unplanned(1, 1);
    if (miss != Miss::ArgumentPool) {
        // Stereo into a stereo input at twice the rate: no stock brought that converter.
        node->connect(&source, 0, &unplanned, 0, false, 0.0);
        if (node->getConverterStockMisses() != 1 || unplanned.connected == &source.output)
            _exit(3);
    }
    if (miss != Miss::Converter) {
        base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(engine::Arguments::POOL_BLOCK_SIZE);
        std::vector<engine::Arguments*> held;
        while (pool->getNumBlocksInUse() < pool->getCapacity())
            held.push_back(engine::Arguments::createWithInt(1));
        held.push_back(engine::Arguments::createWithInt(2)); // from the heap
        for (engine::Arguments* arguments : held)
            delete arguments;
        if (engine::Arguments::getPoolMissCount() != 1)
            _exit(4);
    }
    waitForTicks(10);
    std::fflush(nullptr);
    _exit(0);
}

// Each case's document runs in a fresh run of the test program, not in a fork of this one.
class EngineRealtimeMissReportTest : public testing::TestWithParam<Miss> {
protected:
    void SetUp() override {
        mStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, mStyle); }

    std::string mStyle;
};

std::string const CONVERTER_LINE =
    "Real-time: converter stock misses 1 in module mavro_core.plugin_root_generic_module " + std::to_string(MODULE_ID) +
    ": outport converters were made on the audio thread";
std::string const POOL_LINE = "Real-time: argument pool misses 1: message arguments were taken from the heap";

TEST_P(EngineRealtimeMissReportTest, TheIdleTickWritesOneLineForEachKindOfMiss) {
    std::vector<std::string> expected;
    if (GetParam() != Miss::ArgumentPool)
        expected.push_back(CONVERTER_LINE);
    if (GetParam() != Miss::Converter)
        expected.push_back(POOL_LINE);
    EXPECT_EXIT(runDocumentAndMiss(GetParam()), testing::ExitedWithCode(0),
                testing::ResultOf(realtimeLines, testing::ElementsAreArray(expected)));
}

INSTANTIATE_TEST_SUITE_P(Misses, EngineRealtimeMissReportTest,
                         testing::Values(Miss::Converter, Miss::ArgumentPool, Miss::Both),
                         [](testing::TestParamInfo<Miss> const& info) {
                             return std::string(info.param == Miss::Converter      ? "Converter"
                                                : info.param == Miss::ArgumentPool ? "ArgumentPool"
                                                                                   : "Both");
                         });

} // namespace

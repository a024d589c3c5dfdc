// The real-time probe's test program of a modular device's voices (RealtimeProbeTest), run with the probe
// preloaded: it plays the part of the device thread for `blocks` blocks of 64 frames (the probe's block hook
// around each), and in each block processes a modular root module node whose one voice-parallel atom has
// eight active voices, in parallel: the node's section of voices runs on an "audio" pool of four workers and
// on the device thread, which then waits on the section's semaphore for the voices the workers run. A voice
// commits the fault named by `fault` ("none", "malloc" or "mutex") only when a worker runs it, and every voice
// takes a while, so that the workers take some of them and the device thread often waits. Ends with status 0.
#include "base/core/ThreadPool.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/AtomProcessor.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long gBlocks = 0;
std::string gFault;
std::mutex gMutex;
// Written by the workers that run voices at the same time.
std::atomic<void*> gKept{nullptr};
std::atomic<long> gBlock{0};
std::atomic<long> gFaultyBlocks{0};
std::atomic<long> gLastFaultyBlock{-1};

void spinFor(std::chrono::microseconds length) {
    auto const until = Clock::now() + length;
    while (Clock::now() < until) {
    }
}

} // namespace

// Exported (the program is linked with its symbols exported), so that the probe's stack names it.
extern "C" __attribute__((visibility("default"), noinline)) void quenda_probe_test_fault_in_a_voice() {
    if (gFault == "malloc") {
        void* block = std::malloc(48);
        gKept = block;
        std::free(block);
    } else if (gFault == "mutex") {
        std::lock_guard<std::mutex> const lock(gMutex);
        gKept = &gMutex;
    }
}

namespace {

class VoiceProcessor final : public mvr::core::AtomProcessor {
public:
    VoiceProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment)
        : AtomProcessor(specification, environment) {}
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 0; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &VoiceProcessor::processf);
    }
    void processf(engine::Context const*) {
        if (base::core::ThreadPool::getCurrentThreadIndex() >= 0) {
            quenda_probe_test_fault_in_a_voice();
            long const block = gBlock.load(std::memory_order_relaxed);
            if (gLastFaultyBlock.exchange(block, std::memory_order_relaxed) != block)
                gFaultyBlocks.fetch_add(1, std::memory_order_relaxed);
        }
        spinFor(std::chrono::microseconds(40));
    }

    VoiceProcessor* upstream = nullptr; // as the support's processor maker links them; unused
};

class VoiceAtom final : public mvr::core::Atom {
public:
    engine::ProcessorCreator getProcessorCreator() const override { return engine::processorCreator<VoiceProcessor>(); }
};

class RootNode final : public mvr::core::RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    bool shouldAutoSleepBasedOnThreshold() override { return false; }
};

class Root final : public mvr::core::PluginRootGenericModule {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new RootNode(this); }
};

constexpr int VOICES = 8;

class VoiceFault : public componenttest::NodeChangeFixture {};

TEST_F(VoiceFault, Plays) {
    using BlockProbe = void (*)(int phase, unsigned int frames);
    auto const probe = reinterpret_cast<BlockProbe>(dlsym(RTLD_DEFAULT, "quenda_realtime_probe_block"));
    ASSERT_NE(probe, nullptr) << "the probe is not loaded";
    base::core::ThreadPool pool(base::core::String("audio"), 4, 4);
    rootnodetest::RecordingDevice* device = new rootnodetest::RecordingDevice(2);
    base::core::SmartPtr<rootnodetest::RecordingDevice> keptDevice(device);
    auto engine = std::make_unique<rootnodetest::TestEngine>(device, 64);
    base::core::SmartPtr<Root> model = componenttest::makeJournaling<Root>();
    std::unique_ptr<mvr::core::RootGenericModuleNode> node(
        static_cast<mvr::core::RootGenericModuleNode*>(model->doCreateNode()));
    node->init();
    node->afterInit();
    node->setNumVoices(VOICES);
    engine::Arguments* strategy = engine::Arguments::createWithInt(1);
    node->onMessage(mvr::core::RootGenericModule::SET_PROCESSING_STRATEGY_MESSAGE, strategy);
    delete strategy;
    base::core::SmartPtr<VoiceAtom> atom = componenttest::makeJournaling<VoiceAtom>();
    auto* atomNode = static_cast<mvr::core::AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy());
    atomNode->setNumVoices(VOICES);
    auto const made = rootnodetest::makeVoiceProcessors<VoiceProcessor>(*atom, VOICES, {});
    change([&] {
        manager.sendMessageToNode(atomNode, mvr::core::AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE,
                                  made.installMessage());
    });
    idle();
    std::unique_ptr<mvr::core::ComponentNode> component(atomNode);
    node->doAddChildNode(mvr::core::RootGenericModule::COMPONENTS_TO_EXECUTE, component.get(), 0);
    node->wakeUp();
    for (int v = 0; v < VOICES; ++v)
        node->getVoiceMask()->setSleepState(v, mvr::core::SleepState::Awake);
    node->setThreadPoolForTesting(&pool);
    for (long block = 0; block < gBlocks; ++block) {
        gBlock.store(block, std::memory_order_relaxed);
        probe(0, 64);
        node->processf(engine->context());
        probe(1, 64);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("a worker ran a faulty voice in %ld of %ld blocks; %llu sections on the pool\n", gFaultyBlocks.load(),
                gBlocks, static_cast<unsigned long long>(node->getSectionsOnPool()));
    node.reset(); // before the pool: no section task may outlive the pool's queue
    component.reset();
    atom = nullptr;
    idle();
    model = nullptr;
    engine.reset();
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <blocks> <none|malloc|mutex>\n", argv[0]);
        return 2;
    }
    gBlocks = std::atol(argv[1]);
    gFault = argv[2];
    return RUN_ALL_TESTS();
}

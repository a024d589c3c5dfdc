// The modular root module node: one block of 64 polyphonic atoms in a chain, at 1, 16 and 128 voices,
// processed straight (voice after voice inside each atom), voice-parallel (the node's sections on a pool
// of eight workers) and, as the reference, the same per-voice chains under an OpenMP `parallel for`. Each
// atom's voice works 128 frames of a one-pole filter over the voice one atom up the chain, so voices are
// independent and atoms within a voice are not. A last pair measures what a section costs when there is
// nearly nothing to do in it (one frame per voice): the wake-up and hand-off of the pool.
#include "bench/DocumentBenchSupport.h"
#include "base/core/ThreadPool.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/AtomProcessor.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"
#include "src/main/model-cpp/device/PluginRootGenericModule.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using base::core::SmartPtr;
using mvr::core::AbstractAtomNode;
using mvr::core::RootGenericModule;
using mvr::core::RootGenericModuleNode;

constexpr int ATOMS = 64;
constexpr int FRAMES = 128;
constexpr int WORKERS = 8;

// One voice of one atom: a one-pole low-pass over the same voice of the atom before it.
class FilterVoice final : public mvr::core::AtomProcessor {
public:
    FilterVoice(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment)
        : AtomProcessor(specification, environment) {
        out.fill(0.0f);
    }
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 0; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &FilterVoice::processf);
    }
    void processf(engine::Context const*) { run(); }
    void run() {
        float state = out[FRAMES - 1];
        for (int i = 0; i < frames; ++i) {
            float const in = upstream != nullptr ? upstream->out[size_t(i)] : (i & 16 ? 0.5f : -0.5f);
            state += work * (in - state);
            out[size_t(i)] = state;
        }
    }

    FilterVoice* upstream = nullptr;
    float work = 0.125f;
    int frames = FRAMES;
    alignas(32) std::array<float, FRAMES> out;
};

class FilterAtom final : public mvr::core::Atom {
public:
    engine::ProcessorCreator getProcessorCreator() const override { return engine::processorCreator<FilterVoice>(); }
};

// Always awake: the benchmark measures processing, not sleeping.
class AwakeRootNode final : public RootGenericModuleNode {
public:
    using RootGenericModuleNode::RootGenericModuleNode;
    bool shouldAutoSleepBasedOnThreshold() override { return false; }
};

class BenchRoot final : public mvr::core::PluginRootGenericModule {
public:
    mvr::core::EngineObjectNode* doCreateNode() override { return new AwakeRootNode(this); }
};

template <typename T>
SmartPtr<T> made() {
    SmartPtr<T> object(new T);
    object->afterAllocation();
    return object;
}

// A root module node holding the atom chain, its engine and pool, set up as the node-manager tests do.
class Chain {
public:
    Chain(int voices, int strategy) : mDevice(new rootnodetest::RecordingDevice(2)), mEngine(mDevice.get(), FRAMES) {
        documentbench::model();
        nodetest::ensurePools();
        mvr::core::NodeManager::setEnginePresent(true);
        mManager.setAudioThreadDrains(true);
        mModel = made<BenchRoot>();
        mNode.reset(static_cast<RootGenericModuleNode*>(mModel->doCreateNode()));
        mNode->init();
        mNode->afterInit();
        mNode->setNumVoices(voices);
        mNode->onMessage(RootGenericModule::SET_PROCESSING_STRATEGY_MESSAGE, engine::Arguments::createWithInt(strategy));
        std::vector<FilterVoice*> previous;
        for (int a = 0; a < ATOMS; ++a)
            previous = addAtom(voices, previous);
        mNode->setThreadPoolForTesting(&mPool);
        mNode->wakeUp();
        for (int v = 0; v < voices; ++v)
            mNode->getVoiceMask()->setSleepState(v, mvr::core::SleepState::Awake);
        block(); // the function list is built at the first block
    }
    ~Chain() {
        mNode.reset(); // before the pool: no section task outlives its queue
        mManager.processNodeToComponentQueue();
        mAtomNodes.clear();
        mAtoms.clear();
        mvr::core::NodeManager::setEnginePresent(false);
    }

    void block() { mNode->processf(mEngine.context()); }
    // One frame per voice: the block is then mostly the calls and, in parallel, the sections' hand-off.
    void lighten() {
        for (auto const& voices : mVoices)
            for (FilterVoice* voice : voices)
                voice->frames = 1;
    }
    // The reference: each voice's chain of atoms in order, voices spread over OpenMP's threads.
    void openMpBlock() {
        int const voices = int(mVoices.front().size());
#pragma omp parallel for num_threads(WORKERS) schedule(static)
        for (int v = 0; v < voices; ++v)
            for (auto const& atom : mVoices)
                atom[size_t(v)]->run();
    }

private:
    std::vector<FilterVoice*> addAtom(int voices, std::vector<FilterVoice*> const& upstream) {
        SmartPtr<FilterAtom> atom = made<FilterAtom>();
        auto* atomNode = static_cast<AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy());
        atomNode->setNumVoices(voices);
        auto const made = rootnodetest::makeVoiceProcessors(*atom, voices, upstream);
        mvr::core::NodeManager::setCurrent(&mManager);
        mManager.beginChange();
        mManager.sendMessageToNode(atomNode, AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE, made.installMessage());
        mManager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
        mManager.processQueue();
        mManager.processNodeToComponentQueue();
        mNode->doAddChildNode(RootGenericModule::COMPONENTS_TO_EXECUTE, atomNode, mAtomNodes.size());
        mAtomNodes.emplace_back(atomNode);
        mAtoms.push_back(atom);
        mVoices.push_back(made.processors);
        return made.processors;
    }

    SmartPtr<rootnodetest::RecordingDevice> mDevice;
    rootnodetest::TestEngine mEngine;
    mvr::core::NodeManager mManager{nullptr, nullptr};
    base::core::ThreadPool mPool{base::core::String("audio"), WORKERS, base::core::Thread::ThreadPriority(4)};
    SmartPtr<BenchRoot> mModel;
    std::unique_ptr<RootGenericModuleNode> mNode;
    std::vector<std::unique_ptr<AbstractAtomNode>> mAtomNodes;
    std::vector<SmartPtr<FilterAtom>> mAtoms;
    std::vector<std::vector<FilterVoice*>> mVoices;
};

void reportVoices(benchmark::State& state, int voices) {
    state.SetItemsProcessed(state.iterations() * int64_t(voices) * ATOMS * FRAMES);
}

void BM_RootModuleStraight(benchmark::State& state) {
    int const voices = int(state.range(0));
    Chain chain(voices, 0);
    for (auto _ : state)
        chain.block();
    reportVoices(state, voices);
}
BENCHMARK(BM_RootModuleStraight)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RootModuleVoiceParallel(benchmark::State& state) {
    int const voices = int(state.range(0));
    Chain chain(voices, 1);
    for (auto _ : state)
        chain.block();
    reportVoices(state, voices);
}
BENCHMARK(BM_RootModuleVoiceParallel)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RootModuleOpenMp(benchmark::State& state) {
    int const voices = int(state.range(0));
    Chain chain(voices, 0);
    for (auto _ : state)
        chain.openMpBlock();
    reportVoices(state, voices);
}
BENCHMARK(BM_RootModuleOpenMp)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Sixteen voices of one frame each: what the calls cost straight, and with the sections' hand-off.
void BM_RootModuleSectionOverhead(benchmark::State& state) {
    Chain chain(16, int(state.range(0)));
    chain.lighten();
    for (auto _ : state)
        chain.block();
}
BENCHMARK(BM_RootModuleSectionOverhead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

// A decimal parameter's node on the audio thread, per 256-frame chunk: settled (a constant output, what an
// untouched parameter costs before it falls asleep), following a new value through the smoother, and with
// one modulation mapping whose source varies within the chunk; then 1,000 sleeping nodes, each asked to
// process as a parent would (no function chosen, so nothing runs). Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/DeviceModulationMappingClass.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/DecimalValueAtomNode.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr unsigned FRAMES = 256;

class Parent : public mvr::core::EngineObjectNode {
public:
    Parent() : EngineObjectNode(nullptr) {}
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    void childProcessableWasInvalidated(engine::Processable*) override {}
};

class Source : public engine::Processable {
public:
    Source() {
        float* data = out.getBuffer()->data();
        for (unsigned i = 0; i < FRAMES; ++i)
            data[i] = float(i) / float(FRAMES);
        out.getBuffer()->afterWrite(false);
    }
    engine::Outport* getOutport(unsigned int) override { return &out; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::AudioOutport out{FRAMES, 1};
};

engine::Context chunkContext() {
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(FRAMES);
    return context;
}

void BM_DecimalNode_Settled(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES};
    engine::Context context = chunkContext();
    mvr::core::DecimalValueAtomNode node(nullptr, 0.5f);
    for (auto _ : state) {
        node.processf(&context);
        benchmark::DoNotOptimize(node.getOutput()->data()[0]);
    }
}
BENCHMARK(BM_DecimalNode_Settled);

void BM_DecimalNode_Smoothing(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES};
    engine::Context context = chunkContext();
    mvr::core::DecimalValueAtomNode node(nullptr, 0.0f);
    node.processf(&context);
    float target = 1.0f;
    for (auto _ : state) {
        // A new value every chunk keeps the smoother moving.
        node.setCurrentValue(mvr::core::DecimalValueAtomNode::MODEL_VALUE, target);
        target = 1.0f - target;
        node.processf(&context);
        benchmark::DoNotOptimize(node.getOutput()->data()[FRAMES - 1]);
    }
}
BENCHMARK(BM_DecimalNode_Smoothing);

void BM_DecimalNode_Modulated(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES};
    engine::Context context = chunkContext();
    mvr::core::DecimalValueAtomNode node(nullptr, 0.25f);
    Source source;
    documentbench::model();
    auto model = documentbench::withDefaults(mvr::core::DeviceModulationMappingClass::getInstance());
    auto* amount = dynamic_cast<mvr::core::DeviceModulationMapping*>(model.get());
    amount->DeviceModulationMappingBase::doSetAmount(0.5);
    mvr::core::DeviceModulationMappingNode mapping(amount);
    mapping.setParentProcessable(&source);
    node.addChildNode(0, &mapping, 0);
    for (auto _ : state) {
        node.processf(&context);
        benchmark::DoNotOptimize(node.getOutput()->data()[FRAMES - 1]);
    }
    node.clearChildNodes(0);
}
BENCHMARK(BM_DecimalNode_Modulated);

void BM_DecimalNodes_ThousandAsleep(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES};
    engine::Context context = chunkContext();
    Parent parent;
    std::vector<std::unique_ptr<mvr::core::DecimalValueAtomNode>> nodes;
    for (int i = 0; i < 1000; ++i) {
        nodes.push_back(std::make_unique<mvr::core::DecimalValueAtomNode>(nullptr, 0.5f));
        nodes.back()->setParentProcessable(&parent);
        nodes.back()->process(&context);
    }
    for (auto _ : state)
        for (auto const& node : nodes)
            node->process(&context);
}
BENCHMARK(BM_DecimalNodes_ThousandAsleep);

} // namespace

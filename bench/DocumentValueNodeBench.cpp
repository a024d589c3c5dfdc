// A decimal parameter's node on the audio thread, per 256-frame chunk: settled (a constant output, what an
// untouched parameter costs before it falls asleep), following a new value through the smoother, with
// one modulation mapping whose source varies within the chunk, and with a polyphonic mapping over eight
// voice processors; then 1,000 sleeping nodes, each asked to process as a parent would (no function
// chosen, so nothing runs). Last, the numeric-domain conversions whose cost is an exp or a log over the
// chunk, against SLEEF's exp and log (u10, four lanes). Not run by CI.
#include "bench/DocumentBenchSupport.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeBase.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DeviceModulationMappingClass.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/NumericDomainConversion.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

#include <benchmark/benchmark.h>
#include <sleef.h>
#include <xmmintrin.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Each benchmark here builds its node or buffers before the timed loop and then times the same
// 256-frame chunk again and again. The node benchmarks share one shape: a test engine, a context
// from chunkContext, a node and, where there is modulation, a mapping that links a ready-made
// source to it. Most call processf directly, so the node computes on every pass, while the
// sleeping nodes are entered through process. The conversion benchmarks need no node and run a
// ramp from one buffer into another.
constexpr unsigned FRAMES = 256;

// A stand-alone parent for the sleeping nodes. It ignores messages and invalidations from its
// children and has no outport, so what the loop measures stays in the children.
class Parent : public mvr::core::EngineObjectNode {
public:
    Parent() : EngineObjectNode(nullptr) {}
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    void childProcessableWasInvalidated(engine::Processable*) override {}
};

// The modulation source for the monophonic case. Its ramp is written once, in the constructor, and
// holds i / 256, so sample 128 is 0.5 and the last is just under 1. Making the signal therefore
// adds nothing to the timed loop.
class Source : public engine::Processable {
public:
    Source() {
        float* data = out.getBuffer()->data();
        for (unsigned i = 0; i < FRAMES; ++i)
            data[i] = float(i) / float(FRAMES);
        // The samples went in through the raw pointer, so the buffer is told of the write only
        // after the last one is in place.
        out.getBuffer()->afterWrite(false);
    }
    engine::Outport* getOutport(unsigned int) override { return &out; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::AudioOutport out{FRAMES, 1};
};

// The length must equal FRAMES, because the buffers above have that size and the benchmarks read
// sample FRAMES - 1 of the result.
engine::Context chunkContext() {
    engine::Context context;
    context.setSampleRate(48000.0);
    context.setLen(FRAMES);
    return context;
}

void BM_DecimalNode_Settled(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES};
    engine::Context context = chunkContext();
    // Without a model behind it the node has just this fixed value, and nothing changes it during
    // the run.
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
    // A value type of 0 .. 1 that asks for smoothing (a node without one applies values at once).
    documentbench::model();
    // The smart pointers typeModel and atomModel must stay in scope: type, atom and the node work
    // with raw pointers to these objects. Being declared before the node, they are released after
    // it.
    auto typeModel = documentbench::withDefaults(mvr::core::DecimalValueTypeClass::getInstance());
    auto* type = dynamic_cast<mvr::core::DecimalValueTypeBase*>(typeModel.get());
    type->doSetMin(0.0);
    type->doSetMax(1.0);
    type->doSetParameterSmoothing(true);
    auto atomModel = documentbench::withDefaults(mvr::core::DecimalValueAtomClass::getInstance());
    auto* atom = dynamic_cast<mvr::core::DecimalValueAtom*>(atomModel.get());
    // The type is attached before the node is made from the atom, so that the node finds the
    // smoothing setting.
    mvr::core::DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom, type);
    mvr::core::DecimalValueAtomNode node(atom);
    // The first chunk runs untimed, and the check after it stops the row from reporting the cost
    // of a node that does not smooth. SkipWithError does not return; it makes the loop below run
    // zero iterations.
    node.processf(&context);
    if (!node.isSmoothingEnabled())
        state.SkipWithError("no smoothing");
    float target = 1.0f;
    for (auto _ : state) {
        // A new value every chunk keeps the smoother moving.
        node.setCurrentValue(mvr::core::DecimalValueAtomNode::MODEL_VALUE, target);
        // The target goes 1, 0, 1, 0 and so on, always the full width of the value type's range.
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
    // The qualified name calls the base class's setter itself, whatever the derived class declares
    // under that name.
    amount->DeviceModulationMappingBase::doSetAmount(0.5);
    mvr::core::DeviceModulationMappingNode mapping(amount);
    // The mapping gets its source before the node gets the mapping, so it is complete when it is
    // added.
    mapping.setParentProcessable(&source);
    node.addChildNode(0, &mapping, 0);
    for (auto _ : state) {
        node.processf(&context);
        benchmark::DoNotOptimize(node.getOutput()->data()[FRAMES - 1]);
    }
    // The mapping is declared after the node and so is destroyed first. Taking it out here keeps
    // the node from holding a pointer to a destroyed child.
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
        // One untimed call for each node gets the work of the first chunk out of the way before
        // the loop.
        nodes.back()->process(&context);
    }
    // One iteration covers all 1,000 nodes, so a reported 5 microseconds would mean 5 nanoseconds
    // per node.
    for (auto _ : state)
        for (auto const& node : nodes)
            node->process(&context);
}
BENCHMARK(BM_DecimalNodes_ThousandAsleep);

// The node's voice count, its processors and the source's outports must agree on this number. The
// initializer of outs below lists eight entries and has to be changed with it.
constexpr unsigned VOICES = 8;

// A polyphonic modulation source: a different ramp on each voice's outport.
class VoicedSource : public mvr::core::ComponentNode {
public:
    VoicedSource() : ComponentNode(nullptr) {
        for (unsigned v = 0; v < VOICES; ++v) {
            float* data = outs[v].getBuffer()->data();
            // Voice v gets the ramp times v + 1: at sample 128 voice 0 has 0.5 and voice 7 has
            // 4.0, so no two voices carry the same signal.
            for (unsigned i = 0; i < FRAMES; ++i)
                data[i] = float(v + 1) * float(i) / float(FRAMES);
            outs[v].getBuffer()->afterWrite(false);
        }
    }
    engine::Outport* getOutport(unsigned int) override { return &outs[0]; }
    // The remainder keeps the index inside the array: voice 9 would get the outport of voice 1.
    engine::Outport* getVoiceOutport(unsigned int, unsigned int voice) override { return &outs[voice % VOICES]; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::AudioOutport outs[VOICES] = {{FRAMES, 1}, {FRAMES, 1}, {FRAMES, 1}, {FRAMES, 1},
                                         {FRAMES, 1}, {FRAMES, 1}, {FRAMES, 1}, {FRAMES, 1}};
};

void BM_DecimalNode_PolyphonicModulation(benchmark::State& state) {
    engine::test::TestEngine engine{FRAMES};
    engine::Context context = chunkContext();
    documentbench::model();
    auto atomModel = documentbench::withDefaults(mvr::core::DecimalValueAtomClass::getInstance());
    auto* atom = dynamic_cast<mvr::core::DecimalValueAtom*>(atomModel.get());
    mvr::core::DecimalValueAtomNode node(atom);
    node.setNumVoices(int(VOICES));
    std::unique_ptr<engine::ProcessorSpecification> spec(atom->createProcessorSpecification(nullptr));
    // The array is filled with one processor for each voice index, 0 to 7, before the node
    // receives it, and this function neither changes nor frees it afterwards.
    auto* voices = new mvr::core::AtomProcessorArray;
    for (unsigned v = 0; v < VOICES; ++v)
        voices->processors.push_back(atom->createProcessor(*spec, v, VOICES));
    node.replaceProcessors(voices);
    VoicedSource source;
    auto model = documentbench::withDefaults(mvr::core::DeviceModulationMappingClass::getInstance());
    auto* polyphonic = dynamic_cast<mvr::core::DeviceModulationMapping*>(model.get());
    polyphonic->DeviceModulationMappingBase::doSetAmount(0.5);
    polyphonic->DeviceModulationMappingBase::doSetIsPolyphonic(true);
    mvr::core::DeviceModulationMappingNode mapping(polyphonic);
    mapping.setParentProcessable(&source);
    node.addChildNode(0, &mapping, 0);
    // Checked only now, when the processors and the polyphonic mapping are both in place.
    // Otherwise the row could time a chunk in which no voice is computed.
    if (!node.runsVoiceProcessors())
        state.SkipWithError("the voices do not run");
    for (auto _ : state) {
        node.processf(&context);
        benchmark::DoNotOptimize(node.getDisplayedValue());
    }
    node.clearChildNodes(0);
    // An item is one voice's chunk here, eight per iteration, whereas the conversions below count
    // samples.
    state.SetItemsProcessed(int64_t(state.iterations()) * VOICES);
}
BENCHMARK(BM_DecimalNode_PolyphonicModulation);

// --- the domain conversions against SLEEF ---

// A chunk of values spread over [low, high].
struct ConversionInput {
    ConversionInput(float low, float high) {
        float* data = in.getBuffer()->data();
        // Dividing by FRAMES - 1 makes the last sample land on high itself. For 0 to 127 the step
        // is 127 / 255, about 0.498.
        for (unsigned i = 0; i < FRAMES; ++i)
            data[i] = low + (high - low) * float(i) / float(FRAMES - 1);
        in.getBuffer()->afterWrite(false);
    }
    engine::AudioOutport in{FRAMES, 1};
    engine::AudioOutport out{FRAMES, 1};
};

void runConversion(benchmark::State& state, mvr::core::NumericDomainEnum from, mvr::core::NumericDomainEnum to,
                   float low, float high) {
    ConversionInput chunk(low, high);
    for (auto _ : state) {
        // The output comes before the input in this call. They are separate buffers, so every
        // iteration converts the same untouched values.
        mvr::core::convertNumericDomain(from, to, *chunk.out.getBuffer(), *chunk.in.getBuffer(), int(FRAMES), 48000.0f);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(chunk.out.getBuffer()->data()[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

// The function is a template argument, so it is known at compile time and each instance calls it
// directly, not through a pointer chosen at run time.
template <auto F>
void runSleef(benchmark::State& state, float low, float high) {
    ConversionInput chunk(low, high);
    float const* in = chunk.in.getBuffer()->data();
    float* out = chunk.out.getBuffer()->data();
    for (auto _ : state) {
        // Four samples per step make 64 calls a chunk. FRAMES must stay a multiple of 4, or the
        // last load and store would run past the buffers.
        for (unsigned i = 0; i < FRAMES; i += 4)
            _mm_storeu_ps(out + i, F(_mm_loadu_ps(in + i)));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out[0]);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

using Domain = mvr::core::NumericDomainEnum;

// log -> linear is one exp over the chunk, linear -> log one log; decibel and pitch add a multiply (and
// an offset) around them.
void BM_Conversion_LogToLinear_Exp(benchmark::State& state) {
    // The range matches the SLEEF exp row, so the two can be compared. Its results, from about
    // 2e-9 to 4.9e8, are ordinary finite floats.
    runConversion(state, Domain::LOG, Domain::LINEAR, -20.0f, 20.0f);
}
void BM_Conversion_LinearToLog_Log(benchmark::State& state) {
    // The range starts above zero, where the logarithm is finite, and matches the SLEEF log row.
    runConversion(state, Domain::LINEAR, Domain::LOG, 0.001f, 1000.0f);
}
void BM_Conversion_DecibelToLinear(benchmark::State& state) {
    runConversion(state, Domain::DECIBEL, Domain::LINEAR, -120.0f, 24.0f);
}
void BM_Conversion_LinearToDecibel(benchmark::State& state) {
    // The first sample is exactly 0, which has no finite decibel value, so unlike the linear to
    // log row this one includes that edge case. The upper end, 16, is about 24 dB.
    runConversion(state, Domain::LINEAR, Domain::DECIBEL, 0.0f, 16.0f);
}
void BM_Conversion_PitchToLinear(benchmark::State& state) {
    runConversion(state, Domain::PITCH, Domain::LINEAR, 0.0f, 127.0f);
}
void BM_Conversion_Exp_Sleef_u10(benchmark::State& state) {
    runSleef<Sleef_expf4_u10>(state, -20.0f, 20.0f);
}
void BM_Conversion_Log_Sleef_u10(benchmark::State& state) {
    runSleef<Sleef_logf4_u10>(state, 0.001f, 1000.0f);
}
// Benchmarks run in the order of registration, so each SLEEF row is printed right after the
// conversion it is compared with.
BENCHMARK(BM_Conversion_LogToLinear_Exp);
BENCHMARK(BM_Conversion_Exp_Sleef_u10);
BENCHMARK(BM_Conversion_LinearToLog_Log);
BENCHMARK(BM_Conversion_Log_Sleef_u10);
BENCHMARK(BM_Conversion_DecibelToLinear);
BENCHMARK(BM_Conversion_LinearToDecibel);
BENCHMARK(BM_Conversion_PitchToLinear);

} // namespace

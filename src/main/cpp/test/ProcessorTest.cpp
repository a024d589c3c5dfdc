/*
 * Checks how processables choose, change and run their process functions, and how specifications,
 * port lists and processors with dynamic ports are built and connected. Small probe classes
 * override the framework's callbacks with counters, so a test makes a configure, invalidate,
 * connect or process call and then reads how often a callback ran. Tests that build a processor
 * create a TestEngine first in the same scope, so it outlives what is built.
 */
#include "src/main/cpp/test/EngineTestSupport.h"

#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/port/Inport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace engine;
using engine::test::TestEngine;

namespace {

// A processable whose choice a test controls, recording what the framework tells it.
class ProbeProcessable : public Processable {
public:
    Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, Outport const*) override {}
    void onMessage(unsigned int, Arguments const*) override {}
    void processFuncChanged(ProcessableAndProcessFunc&) override { ++changes; }
    // Counts, then forwards. The base call carries the notice on to the parent, so without it a
    // parent would keep a choice made from the child's old state.
    void childProcessableWasInvalidated(Processable* child) override {
        ++invalidations;
        Processable::childProcessableWasInvalidated(child);
    }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions*) override {
        return active ? ProcessableAndProcessFunc::of(this,
                                                      useSecond ? &ProbeProcessable::second : &ProbeProcessable::first)
                      : ProcessableAndProcessFunc();
    }
    void first(Context const*) { ++firstCalls; }
    void second(Context const*) { ++secondCalls; }

    bool active = true;
    bool useSecond = false;
    int changes = 0;
    int invalidations = 0;
    int firstCalls = 0;
    int secondCalls = 0;
};

// The parent chooses to run its child's function only while the child has one.
class ParentProcessable : public ProbeProcessable {
public:
    // The answer depends on the child's current function, so it goes stale when the child changes
    // and must be asked for again. The null check lets the parent be configured before child is
    // set.
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions*) override {
        return child && child->getProcessFunc().hasFunction()
                   ? ProcessableAndProcessFunc::of(this, &ParentProcessable::run)
                   : ProcessableAndProcessFunc();
    }
    // Needs no null check of its own, because chooseProcessFunc() picks this function only when
    // child is set.
    void run(Context const* c) { child->process(c); }
    ProbeProcessable* child = nullptr;
};

// A processor with inports 0 and 1 required and inport 2 optional, which counts its starts and
// stops.
class TwoInputProcessor : public DynamicPortsProcessor {
public:
    TwoInputProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
        : DynamicPortsProcessor(spec) {
        // Called here and not in a base constructor: by now virtual calls reach this class's
        // overrides, and the counters below are already zero.
        init(spec, env);
    }
    bool isInportOptional(unsigned int index) const override { return index == 2; }
    void onStartProcess() override { ++starts; }
    void onStopProcess() override { ++stops; }
    // Outport 1 asks for a quarter of the frames, so 256 become 64; the others take the full
    // count.
    unsigned int requiredOutportSize(unsigned int index, unsigned int frames) override {
        return index == 1 ? frames / 4 : frames;
    }
    int starts = 0;
    int stops = 0;
};

} // namespace

TEST(Processable, DisabledChoosesNothingAndReEnablingPropagatesToTheParent) {
    auto parent = std::make_unique<ParentProcessable>();
    auto child = std::make_unique<ProbeProcessable>();
    parent->child = child.get();
    child->setParentProcessable(parent.get());
    parent->configureProcessFunc();
    ASSERT_TRUE(parent->getProcessFunc().hasFunction());

    child->setDisabled(true);
    // The child reports itself as invalidated, which makes the notice climb to the parent; both
    // must then be without a function.
    child->childProcessableWasInvalidated(child.get());
    EXPECT_FALSE(child->getProcessFunc().hasFunction());
    EXPECT_FALSE(parent->getProcessFunc().hasFunction());

    child->setDisabled(false);
    // Read after setDisabled(false), so that the difference of one below measures the explicit
    // notice alone.
    int parentInvalidations = parent->invalidations;
    child->childProcessableWasInvalidated(child.get());
    EXPECT_TRUE(child->getProcessFunc().hasFunction());
    EXPECT_EQ(parent->invalidations, parentInvalidations + 1);
    EXPECT_TRUE(parent->getProcessFunc().hasFunction());

    // Follows the whole path: the parent's process() calls run(), which calls the child's
    // process() and so first().
    Context context;
    parent->process(&context);
    EXPECT_EQ(child->firstCalls, 1);
    EXPECT_EQ(uintptr_t(parent.get()) % 64, 0u);
}

// Notification follows a change of function, not a call to configure: the first choice gives 1,
// the same choice again leaves 1, and switching to second() gives 2.
TEST(Processable, UnchangedChoiceDoesNotNotify) {
    ProbeProcessable p;
    p.configureProcessFunc();
    EXPECT_EQ(p.changes, 1);
    p.configureProcessFunc();
    EXPECT_EQ(p.changes, 1);
    p.useSecond = true;
    p.configureProcessFunc();
    EXPECT_EQ(p.changes, 2);
    Context context;
    p.process(&context);
    EXPECT_EQ(p.secondCalls, 1);
    EXPECT_EQ(p.firstCalls, 0);
    // No startProcessing() was needed to get here; stopProcessing() is what turns the state off.
    EXPECT_TRUE(p.isProcessing());
    p.stopProcessing();
    EXPECT_FALSE(p.isProcessing());
}

TEST(ProcessorSpecification, LocalRateAndRatio) {
    struct Case {
        double sampleRate;
        int oversampling;
        float localRate;
        int ratio;
        unsigned bufferSize;
    };
    // The local rate and buffer size double with each oversampling step: 44100 at level 2 gives
    // 176400 and 256 * 4 = 1024. The ratio follows the local rate, not the level, as the last row
    // shows: 96000 at level 0 has ratio 2 but keeps 256 frames.
    Case const cases[] = {
        {48000, 0, 48000, 1, 256},
        {48000, 1, 96000, 2, 512},
        {44100, 2, 176400, 4, 1024},
        {96000, 0, 96000, 2, 256},
    };
    for (Case const& c : cases) {
        TestEngine engine(256, c.sampleRate);
        ProcessorSpecification spec(processorCreator<TwoInputProcessor>(), portList(), portList(), c.oversampling);
        ProcessorEnvironment env;
        EXPECT_EQ(spec.localSamplerate(env), c.localRate);
        EXPECT_EQ(spec.getSampleRateTo44Ratio(env), c.ratio);
        EXPECT_EQ(spec.actualBufferSize(env), c.bufferSize);
    }
}

// A specification made without a creator names no class and stops the process when asked for a processor,
// in either form, instead of calling through null.
TEST(ProcessorSpecification, WithoutACreatorItCannotCreateAProcessor) {
    ProcessorSpecification spec(ProcessorCreator(), portList(), portList(), 0);
    EXPECT_STREQ(spec.debugName(), "no processor class");
    // A death test runs the statement in a child process, so this one survives and can go on to
    // check the second form.
    EXPECT_DEATH(spec.createInstance(ProcessorEnvironment()),
                 "Illegal state: Cannot create a processor: its specification has no processor creator");
    alignas(64) unsigned char memory[256];
    EXPECT_DEATH(spec.createInstance(memory, ProcessorEnvironment()),
                 "Illegal state: Cannot create a processor: its specification has no processor creator");
}

TEST(PortList, OverflowBeyondFourAndMove) {
    PortList six(6);
    for (size_t i = 0; i < 6; ++i)
        six[i] = PortType(i + 8);
    EXPECT_TRUE(six.hasOverflow());
    // Slots 4 and 5, the ones past the first four, hold i + 8, so 12 and 13.
    EXPECT_EQ(six[4], 12u);
    EXPECT_EQ(six[5], 13u);
    PortList moved(std::move(six));
    // Reading the moved-from list is intended: it must be left empty, with its overflow handed to
    // the new list.
    EXPECT_EQ(six.size(), 0u);
    EXPECT_FALSE(six.hasOverflow());
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_EQ(moved[5], 13u);
    // A list made by size alone starts zeroed, past the fourth slot too.
    EXPECT_EQ(PortList(5)[4], 0u);

    // The arguments are port types, while the queries below take positions: isAudio64Port(1) asks
    // about type 4, and numChannels(4) about type 3, which has 8 channels.
    PortList five = portList(1, 4, 12, 24, 3);
    EXPECT_EQ(five.size(), 5u);
    EXPECT_EQ(five.numChannels(0), 2u);
    EXPECT_TRUE(five.isAudio64Port(1));
    EXPECT_TRUE(five.isEventPort(2));
    EXPECT_TRUE(five.isAudioPort(4));
    EXPECT_EQ(five.numChannels(4), 8u);
    EXPECT_FALSE(portList(2).hasOverflow());
}

TEST(DynamicPortsProcessor, ReadyOnlyWhenEveryRequiredInportIsConnected) {
    TestEngine engine(128);
    ProcessorSpecification spec(processorCreator<TwoInputProcessor>(), portList(1, 12, 0), portList(1, 0, 13), 1);
    std::unique_ptr<Processor> created(spec.createInstance(ProcessorEnvironment()));
    auto* p = static_cast<TwoInputProcessor*>(created.get());
    EXPECT_EQ(uintptr_t(p) % 64, 0u);
    ASSERT_EQ(p->numInports(), 3u);
    ASSERT_EQ(p->numOutports(), 3u);
    // With three ports the valid indexes are 0 to 2; one past the end gives null.
    EXPECT_EQ(p->getInport(3), nullptr);
    EXPECT_EQ(p->getOutport(3), nullptr);
    EXPECT_FALSE(p->needProcess());

    AudioOutport audio(256, 2);
    EventOutport notes(12, 64);
    p->connect(&audio, 0);
    EXPECT_FALSE(p->needProcess());
    EXPECT_EQ(p->starts, 0);
    p->connect(&notes, 1);
    EXPECT_TRUE(p->needProcess()); // inport 2 is optional
    EXPECT_EQ(p->starts, 1);
    // Connecting the same outport again must not restart a running processor.
    p->connect(&notes, 1);
    EXPECT_EQ(p->starts, 1);
    p->disconnect(0);
    EXPECT_FALSE(p->needProcess());
    EXPECT_EQ(p->stops, 1);
    // Inport 0 is already gone and the processor stopped, so losing a second required input must
    // not count as another stop.
    p->connectInportAllowNull(1, nullptr);
    EXPECT_EQ(p->stops, 1);
    p->connectInportAllowNull(0, &audio);
    p->connectInportAllowNull(1, &notes);
    // The two reconnections together add one start, since one required inport alone is not enough.
    EXPECT_EQ(p->starts, 2);

    // Outports are sized for the chunk at the processor's rate, or as it asks.
    auto* out0 = static_cast<AudioOutport*>(p->getOutport(0));
    auto* out1 = static_cast<AudioOutport*>(p->getOutport(1));
    // The engine's chunk of 128 at oversampling level 1 makes 256 frames; outport 1 gets 256 / 4 =
    // 64 through requiredOutportSize().
    EXPECT_EQ(out0->getBuffer()->frames, 256u);
    EXPECT_EQ(out0->getBuffer()->channels, 2u);
    EXPECT_EQ(out1->getBuffer()->frames, 64u);
    EXPECT_NE(dynamic_cast<EventOutport*>(p->getOutport(2)), nullptr);
    EXPECT_STRNE(spec.debugName(), "");
}

TEST(ProcessorCreator, ConstructsIntoCallerMemory) {
    TestEngine engine(64);
    ProcessorSpecification spec(processorCreator<TwoInputProcessor>(), portList(0), portList(0), 0);
    // The caller supplies the storage, which has to be large enough for the concrete class and
    // aligned to 64 bytes.
    alignas(64) unsigned char memory[sizeof(TwoInputProcessor)];
    Processor* p = spec.createInstance(memory, ProcessorEnvironment());
    EXPECT_EQ(static_cast<void*>(p), static_cast<void*>(memory));
    EXPECT_EQ(p->numInports(), 1u);
    // The array owns the memory, so the object is ended by a destructor call; delete would hand
    // stack memory to the heap.
    p->~Processor();
    // Two separately made creators for one class must share the same singleton.
    EXPECT_EQ(processorCreator<TwoInputProcessor>().getSingleton(),
              processorCreator<TwoInputProcessor>().getSingleton());
}

TEST(EngineNode, CreatesAndConnectsProcessors) {
    TestEngine engine(64);
    struct Node : EngineNode {
        Outport* getOutport(unsigned int) override { return nullptr; }
        void connectInport(unsigned int, Outport const*) override {}
        void onMessage(unsigned int, Arguments const*) override {}
    } node;
    // The node was not handed the engine; it finds the one that is alive when it is made.
    EXPECT_EQ(node.getEngine(), &engine);
    std::unique_ptr<Processor> a(node.createProcessor(
        ProcessorSpecification(processorCreator<TwoInputProcessor>(), portList(), portList(0), 0)));
    std::unique_ptr<Processor> b(node.createProcessor(
        ProcessorSpecification(processorCreator<TwoInputProcessor>(), portList(0), portList(), 0)));
    EngineNode::connect(a.get(), 0, b.get(), 0);
    // Both ends have port type 0 and the same level, and the inport holds the source's outport
    // itself.
    EXPECT_EQ(b->getInport(0)->getConnected(), a->getOutport(0));
    EXPECT_TRUE(b->needProcess());
    node.stopProcessing();
    EXPECT_FALSE(node.isProcessing());
    node.startProcessing();
    EXPECT_TRUE(node.isProcessing());
}

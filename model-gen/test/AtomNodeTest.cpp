// Atoms and their nodes: the node holds one processor per voice, made on the object-manager thread and
// swapped in through messages 0x10000000 and 0x10000001; a one-voice node hands its processor's own
// function to its parent; required event inputs hold a node back until connected, audio inputs never do;
// replaced and trimmed processors are destroyed on the object-manager thread; the channel-count tables.
#include "model-gen/mavro_core/AudioPortClass.h"
#include "model-gen/mavro_core/ComponentSettingsClass.h"
#include "model-gen/mavro_core/InportConnectionBase.h"
#include "model-gen/mavro_core/InportConnectionClass.h"
#include "model-gen/mavro_core/NotePortClass.h"
#include "model-gen/mavro_core/Oversampling.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/analysis/VuMeterNode.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/AtomProcessor.h"
#include "src/main/model-cpp/component/ComponentSettings.h"
#include "src/main/model-cpp/port/SignalPort.h"

#include <atomic>
#include <functional>
#include <memory>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using mvr::core::AbstractAtomNode;
using mvr::core::Atom;
using mvr::core::AtomProcessorArray;
using mvr::core::ChannelCount;

// Counts the `TestProcessor` objects alive: the constructor adds one, the destructor takes one
// away. A processor that a node has given up still counts until it is really destroyed, so the
// tests compare this number after `idle()`, and `TearDown()` expects it to be back at zero.
std::atomic<int> liveProcessors{0};

// Inports from the processor specification: event ports for note types, audio ports otherwise; one audio outport.
class TestProcessor : public mvr::core::AtomProcessor {
public:
    // The voice index is the second value of the environment. `sendProcessors()` passes 0, 1, 2
    // for three voices, and the first test reads these back to check the order of the node's
    // array.
    TestProcessor(engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& environment)
        : AtomProcessor(specification, environment), voice(environment.getSecond()), mOutport(64, 2) {
        // Port i of the processor must match port i of the specification, since `getInport()`
        // indexes this list directly and without a range check. Type 12 is what a note port
        // reports, as the event inport test confirms; every other type gets an audio inport here.
        for (size_t i = 0; i < specification.numInPorts(); ++i) {
            if (specification.inPorts()[i] == 12)
                mInports.push_back(std::make_unique<engine::EventInport>());
            else
                mInports.push_back(std::make_unique<engine::AudioInport>());
        }
        ++liveProcessors;
    }
    ~TestProcessor() override { --liveProcessors; }

    engine::Inport* getInport(unsigned int index) override { return mInports[index].get(); }
    engine::Outport* getOutport(unsigned int) override { return &mOutport; }
    unsigned int numInports() const override { return unsigned(mInports.size()); }
    unsigned int numOutports() const override { return 1; }
    // Names the processor itself as the target. A node that passes this function on unchanged
    // therefore reports the processor's address from `getTarget()`, while a node that loops over
    // its voices reports its own; the tests tell the two modes apart by that address.
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &TestProcessor::processf);
    }
    // Does no audio work and only counts, so one `process()` of a node with three voices must
    // leave `runs` at 1 in each of its processors.
    void processf(engine::Context const*) { ++runs; }

    unsigned int const voice;
    int runs = 0;

private:
    std::vector<std::unique_ptr<engine::Inport>> mInports;
    engine::AudioOutport mOutport;
};

class TestAtom : public Atom {
public:
    engine::ProcessorCreator getProcessorCreator() const override { return engine::processorCreator<TestProcessor>(); }
};

class AtomNodeTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        atom = componenttest::makeJournaling<TestAtom>();
    }
    // The order matters. The node was built from the atom and goes first, then the atom, then
    // `idle()` lets the processors given up by the node be destroyed. Only after that can the live
    // count be zero, and the base fixture is torn down last.
    void TearDown() override {
        node.reset();
        atom = nullptr;
        idle();
        EXPECT_EQ(0, liveProcessors.load());
        NodeChangeFixture::TearDown();
    }
    // Appends behind the existing ports, so the first port added to a fresh atom gets index 0. The
    // argument has to be a port, because the cast yields null for any other model object.
    void addInPort(pindra::core::ModelObject* port) {
        atom->doAddInPort(dynamic_cast<mvr::core::Port*>(port), atom->getInPortCount());
    }
    // The fixture owns the node; the returned pointer is valid until the next `build()` or
    // `node.reset()`. The new node is created before the old one is deleted, so a test that wants
    // them apart resets the node itself first.
    AbstractAtomNode* build() {
        node.reset(static_cast<AbstractAtomNode*>(atom->createEngineObjectNodeHierarchy()));
        return node.get();
    }
    // Message 0x10000001 with `voices` fresh processors, as the atom would send for that many voices.
    void sendProcessors(unsigned int voices) {
        // Neither the array nor the specification is deleted here: both travel in the message, the
        // specification as argument 0 and the array as argument 1. `RecordingAtomNode` reads them
        // in that same order.
        auto* array = new AtomProcessorArray;
        engine::ProcessorSpecification* specification = atom->createProcessorSpecification(nullptr);
        for (unsigned int v = 0; v < voices; ++v)
            array->processors.push_back(atom->createProcessor(*specification, v, voices));
        change([&] {
            manager.sendMessageToNode(node.get(), AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE,
                                      engine::Arguments::createWithPointer(specification)->addPointer(array));
        });
    }
    // Sends the voice count as argument 0 and, when asked, an array for the trimmed processors as
    // argument 1. Without the block the message carries the bare number, which the node has to
    // handle as well.
    void sendVoiceCount(int voices, bool withBlock) {
        engine::Arguments* arguments = engine::Arguments::createWithInt(voices);
        if (withBlock) {
            auto* block = new AtomProcessorArray;
            // Reserves room but adds nothing: the size stays 0 and the capacity covers the node's
            // current processors. Going from three voices to one, two pointers have to fit and
            // there is room for three, so filling the block needs no further allocation.
            block->processors.reserve(node->getProcessors().size());
            arguments->addPointer(block);
        }
        change([&] {
            manager.sendMessageToNode(node.get(), mvr::core::ComponentNode::SET_VOICE_COUNT_MESSAGE, arguments);
        });
    }

    // Declared before the node so that, by the reverse order of member destruction, the node would
    // still go first if `TearDown()` had not already emptied both.
    SmartPtr<TestAtom> atom;
    std::unique_ptr<AbstractAtomNode> node;
};

// Follows one node from one voice to three and back. The target of its process function shows the
// mode: the processor itself at one voice, the node at three.
TEST_F(AtomNodeTest, OneVoiceHandsTheProcessorsOwnFunctionToTheParentAndMoreVoicesLoop) {
    build();
    ASSERT_EQ(1u, node->getProcessors().size());
    auto* first = static_cast<TestProcessor*>(node->getProcessors()[0]);
    EXPECT_TRUE(node->isReady()); // no inports
    EXPECT_EQ(first, node->getProcessFunc().getTarget());
    EXPECT_EQ(atom.get(), first->getAtom());

    // The processors go in before the voice count is raised, so that by the time the node is told
    // to run three voices it already holds three processors.
    sendProcessors(3);
    sendVoiceCount(3, true);
    ASSERT_EQ(3u, node->getProcessors().size());
    EXPECT_EQ(node.get(), node->getProcessFunc().getTarget());
    engine::Context context;
    node->process(&context);
    for (engine::Processor* processor : node->getProcessors())
        EXPECT_EQ(1, static_cast<TestProcessor*>(processor)->runs);
    for (unsigned int v = 0; v < 3; ++v)
        EXPECT_EQ(v, static_cast<TestProcessor*>(node->getProcessors()[v])->voice);
    idle();
    EXPECT_EQ(3, liveProcessors.load()); // the first array came back and was destroyed here

    // Lowering to one voice gives up processors 1 and 2 at once; they die on the object-manager thread.
    struct Case {
        char const* name;
        bool withBlock;
    };
    // Both forms of the voice message must give the same result. The first lap starts with the
    // three processors left from above; it ends with one, so the second lap has to refill the node
    // before it can trim again.
    for (Case const& c : {Case{"block from the atom", true}, Case{"bare voice count", false}}) {
        SCOPED_TRACE(c.name);
        if (node->getProcessors().size() < 3) {
            sendProcessors(3);
            sendVoiceCount(3, true);
        }
        // Voice 0 must survive the trim as the same object, not as a fresh copy, and its function
        // becomes the node's again.
        engine::Processor* kept = node->getProcessors()[0];
        sendVoiceCount(1, c.withBlock);
        // Checked before `idle()`, because the node must have let go of the extra processors as
        // soon as the message was handled. The live count after `idle()` then shows that they were
        // destroyed and not merely forgotten.
        ASSERT_EQ(1u, node->getProcessors().size());
        EXPECT_EQ(kept, node->getProcessors()[0]);
        EXPECT_EQ(kept, node->getProcessFunc().getTarget());
        idle();
        EXPECT_EQ(1, liveProcessors.load());
    }
    expectPoolsBack();
}

// Walks each kind of inport through unconnected, connected and unconnected again. A node that is
// not ready offers no process function at all, which is how its parent can tell that there is
// nothing to call.
TEST_F(AtomNodeTest, AnUnconnectedEventInportSkipsTheNodeAnAudioInportDoesNot) {
    struct Case {
        char const* name;
        bool notes;
        bool readyUnconnected;
    };
    Case const cases[] = {{"audio inport", false, true}, {"note inport", true, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh atom for each lap, since `addInPort()` appends: on a reused atom the note port
        // would land at index 1 while the checks look at index 0.
        atom = componenttest::makeJournaling<TestAtom>();
        SmartPtr<pindra::core::ModelObject> port =
            c.notes ? make<pindra::core::ModelObject>(mvr::core::NotePortClass::getInstance())
                    : make<pindra::core::ModelObject>(mvr::core::AudioPortClass::getInstance());
        addInPort(port.get());
        build();
        EXPECT_EQ(c.notes ? 12u : 1u, node->getInPortType(0));
        node->connectInport(0, nullptr);
        EXPECT_EQ(c.readyUnconnected, node->isReady());
        EXPECT_EQ(c.readyUnconnected, node->getProcessFunc().hasFunction());
        // Both outports live until the end of the lap. The node is disconnected from them and
        // destroyed before that, so it is not left holding a pointer to a dead outport.
        engine::EventOutport notes(12, 16);
        engine::AudioOutport audio(64, 2);
        // The two addresses have unrelated types, so one is cast to the common base to let the
        // conditional expression compile.
        node->connectInport(0, c.notes ? static_cast<engine::Outport const*>(&notes) : &audio);
        EXPECT_TRUE(node->isReady());
        EXPECT_TRUE(node->getProcessFunc().hasFunction());
        // Readiness has to follow the current connection. A note inport that was connected once
        // must hold the node back again after the disconnect, while an audio inport keeps it
        // ready.
        node->connectInport(0, nullptr);
        EXPECT_EQ(c.readyUnconnected, node->isReady());
        node.reset();
    }
}

TEST_F(AtomNodeTest, OversamplingReachesTheNodeThroughANewSpecification) {
    build();
    EXPECT_EQ(0, node->getOversampling());
    change([&] { atom->doSetOversampling(mvr::core::Oversampling::OS4X); });
    // Oversampling reaches the node as a power of two: 4x is 2, since 2 to the power 2 is 4, and
    // 1x is 0.
    EXPECT_EQ(2, node->getOversampling());
    EXPECT_EQ(2, node->getSpecification()->getOversampling());
    // Oversampled processing is polyphonic processing: the node runs its processor itself.
    EXPECT_EQ(node.get(), node->getProcessFunc().getTarget());
    // 44100 doubled twice is 176400. The next line pins down that the fraction of the incoming
    // rate is dropped: 44100.9 at 1x gives 44100, where rounding would give 44101.
    EXPECT_FLOAT_EQ(176400.0f, AbstractAtomNode::localSampleRate(44100.0, node->getOversampling()));
    EXPECT_FLOAT_EQ(44100.0f, AbstractAtomNode::localSampleRate(44100.9, 0));
    idle();
    EXPECT_EQ(1, liveProcessors.load());
    expectPoolsBack();
}

// A node that writes the atom's messages as "<message id> <arguments>" before handling them.
class RecordingAtomNode : public AbstractAtomNode {
public:
    RecordingAtomNode(Atom const* atom, componenttest::Journal* journal) : AbstractAtomNode(atom), mJournal(journal) {}
    // The line is written before the base class sees the message, because handling it swaps
    // processors between the node and the array, and the journal should show what was sent.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        // Argument 1 is optional here, so a bare voice count is written as "trim room none".
        // Capacity is recorded rather than size, because the block arrives empty and only its
        // reserved room matters.
        if (message == 0x10000000u) {
            auto const* trim = static_cast<AtomProcessorArray const*>(arguments->getPointer(1));
            mJournal->push_back("0x10000000 voices " + std::to_string(arguments->getInt(0)) + " trim room " +
                                (trim ? std::to_string(trim->processors.capacity()) : std::string("none")));
        } else if (message == 0x10000001u) {
            auto const* specification = static_cast<engine::ProcessorSpecification const*>(arguments->getPointer(0));
            auto const* array = static_cast<AtomProcessorArray const*>(arguments->getPointer(1));
            mJournal->push_back("0x10000001 processors " + std::to_string(array->processors.size()) + " oversampling " +
                                std::to_string(specification->getOversampling()));
        } else {
            // Any other message is written too, in decimal, so an unexpected one makes the journal
            // comparison fail instead of passing unnoticed.
            mJournal->push_back("message " + std::to_string(message));
        }
        AbstractAtomNode::onMessage(message, arguments);
    }

private:
    // Borrowed, not owned. The journals are locals of the tests while the node belongs to the
    // fixture, so the tests reset the node before their journal goes out of scope.
    componenttest::Journal* const mJournal;
};

// An atom, with or without a processor creator, whose node records what it is sent.
class RecordingAtom : public TestAtom {
public:
    RecordingAtom(bool createsProcessors, componenttest::Journal* journal)
        : mCreatesProcessors(createsProcessors), mJournal(journal) {}
    // An empty creator stands for an atom that makes no processors. Its node then has nothing to
    // trim, hence "trim room 0", and is sent no second message.
    engine::ProcessorCreator getProcessorCreator() const override {
        return mCreatesProcessors ? TestAtom::getProcessorCreator() : engine::ProcessorCreator();
    }
    // Returns a raw pointer that `build()` puts under the fixture's ownership.
    mvr::core::EngineObjectNode* doCreateNode() override { return new RecordingAtomNode(this, mJournal); }

private:
    bool const mCreatesProcessors;
    componenttest::Journal* const mJournal;
};

// Every oversampling change rebuilds the processor specification, the stored value too: the voice count with its
// trim array always, the new specification and processors when the atom makes processors.
TEST_F(AtomNodeTest, EveryOversamplingChangeWithANodeSendsTheSpecificationWithoutANodeItIsOnlyStored) {
    using mvr::core::Oversampling;
    struct Case {
        char const* name;
        bool withNode;
        bool createsProcessors;
        Oversampling* value;
        componenttest::Journal sent;
    };
    // The trim room is the number of processors the node held before the change: 1 with a creator,
    // 0 without. The first row sets the value that is already stored and still expects both
    // messages, so an early return for equal values would fail it.
    Case const cases[] = {
        {"the stored value, with processors",
         true,
         true,
         Oversampling::OS1X,
         {"0x10000000 voices 1 trim room 1", "0x10000001 processors 1 oversampling 0"}},
        {"a new value, with processors",
         true,
         true,
         Oversampling::OS4X,
         {"0x10000000 voices 1 trim room 1", "0x10000001 processors 1 oversampling 2"}},
        {"the stored value, without processors", true, false, Oversampling::OS1X, {"0x10000000 voices 1 trim room 0"}},
        {"a new value, without processors", true, false, Oversampling::OS8X, {"0x10000000 voices 1 trim room 0"}},
        {"the stored value, no node", false, true, Oversampling::OS1X, {}},
        {"a new value, no node", false, true, Oversampling::OS2X, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        componenttest::Journal journal;
        atom = SmartPtr<TestAtom>(componenttest::makeJournaling<RecordingAtom>(c.createsProcessors, &journal).get());
        // Made with new rather than by its class, the atom holds no declared default: it gets the 1x one here.
        atom->doSetOversampling(Oversampling::OS1X);
        // Built after the 1x value is stored, so that setting has no node to go to and leaves the
        // journal empty for the change under test.
        if (c.withNode)
            build();
        change([&] { atom->doSetOversampling(c.value); });
        EXPECT_EQ(c.sent, journal);
        EXPECT_EQ(c.value, atom->getOversampling());
        if (!c.withNode) {
            // The stored value is what the node built later starts with.
            build();
            EXPECT_EQ(c.value->get(), node->getOversampling());
        }
        // Ends the lap in dependency order: node, then its processors through `idle()`, then the
        // journal, which goes out of scope with the lap.
        node.reset();
        idle();
        EXPECT_EQ(0, liveProcessors.load());
    }
    expectPoolsBack();
}

TEST_F(AtomNodeTest, ConnectionChangesRebuildTheProcessorsAValueChangeDoesNot) {
    auto settings = make<mvr::core::ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance());
    atom->doSetSettings(settings.get());
    build();
    node->afterInit();
    // Kept for comparing addresses. The replacement is made while this processor is still in the
    // node, so the two cannot share an address and a difference proves a rebuild.
    engine::Processor const* first = node->getProcessors()[0];
    auto connection = make<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
    change([&] { settings->doAddInportConnection(connection.get(), 0); });
    ASSERT_EQ(1u, node->getProcessors().size());
    EXPECT_NE(first, node->getProcessors()[0]);
    first = node->getProcessors()[0];
    // Edits the connection and reports it without touching the list. The node must keep the very
    // same processor, so the pointer taken after the insertion has to match.
    connection->doSetUnconnectedValue(0.5);
    change([&] { settings->inportConnectionChanged(connection.get()); });
    EXPECT_EQ(first, node->getProcessors()[0]);
    idle();
    EXPECT_EQ(1, liveProcessors.load());
    expectPoolsBack();
}

// Only a change of the connection list rebuilds the atom's processors; "inport_connection_changed"
// replaces the settings' row and sends the atom nothing.
TEST_F(AtomNodeTest, OnlyChangesOfTheConnectionListRespecifyTheAtom) {
    componenttest::Journal journal;
    atom = SmartPtr<TestAtom>(componenttest::makeJournaling<RecordingAtom>(true, &journal).get());
    auto settings = make<mvr::core::ComponentSettings>(mvr::core::ComponentSettingsClass::getInstance());
    atom->doSetSettings(settings.get());
    build();
    auto first = make<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
    auto second = make<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
    // A respecification is the pair of messages in this order. The numbers stay the same at every
    // step, because the atom keeps one voice and 1x oversampling throughout.
    componenttest::Journal const respecified = {"0x10000000 voices 1 trim room 1",
                                                "0x10000001 processors 1 oversampling 0"};
    // The edits capture the test's locals by reference and build on one another: the removal takes
    // out the connection that the first step inserted, and the clearing then drops the second one.
    // They must run in the listed order.
    struct Step {
        char const* name;
        std::function<void()> edit;
        componenttest::Journal sent;
    } const steps[] = {
        {"insertion", [&] { settings->doAddInportConnection(first.get(), 0); }, respecified},
        {"a second insertion", [&] { settings->doAddInportConnection(second.get(), 1); }, respecified},
        {"inport_connection_changed",
         [&] {
             first->doSetUnconnectedValue(0.5);
             first->doSetHighQuality(false);
             settings->inportConnectionChanged(first.get());
         },
         {}},
        {"inport_connection_changed of a foreign connection",
         [&] {
             // This connection was not added to the settings, and reporting it must stay silent
             // just like reporting one from the list.
             auto foreign = make<mvr::core::InportConnectionBase>(mvr::core::InportConnectionClass::getInstance());
             settings->inportConnectionChanged(foreign.get());
         },
         {}},
        {"removal", [&] { settings->doRemoveInportConnection(first.get(), 0, false); }, respecified},
        {"clearing", [&] { settings->doClearInportConnections(); }, respecified},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.name);
        journal.clear();
        // Compared before `idle()` runs at the end of the step, while a replaced processor may
        // still be waiting to be destroyed; it is used only as an address.
        engine::Processor const* before = node->getProcessors()[0];
        change(s.edit);
        EXPECT_EQ(s.sent, journal);
        ASSERT_EQ(1u, node->getProcessors().size());
        // Ties the two observations together: no messages means the same processor, and any
        // message means a new one.
        EXPECT_EQ(s.sent.empty(), before == node->getProcessors()[0]);
        idle();
    }
    node.reset();
    idle();
    EXPECT_EQ(0, liveProcessors.load());
    expectPoolsBack();
}

TEST(ChannelCountTest, ComponentsAndAtomsCountTheirChannelsByTheTables) {
    // Plain `TEST` cases do not run the fixture's suite setup, so it is called by hand before any
    // model object is made.
    componenttest::NodeChangeFixture::SetUpTestSuite();
    struct Case {
        ChannelCount* count;
        int component;
        int atom;
    };
    // The component's table and the atom's agree except for 5.1 surround, where the component
    // answers 0 and the atom 8. "parent" on an atom that has no parent counts as 2.
    Case const cases[] = {
        {ChannelCount::PARENT, 2, 2}, {ChannelCount::SCALAR, 1, 1}, {ChannelCount::MONO, 1, 1},
        {ChannelCount::STEREO, 2, 2}, {ChannelCount::QUAD, 4, 4},   {ChannelCount::SURROUND_5_1, 0, 8},
        {ChannelCount::OCTA, 8, 8},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.count->getName().getStdString());
        auto atom = componenttest::makeJournaling<TestAtom>();
        atom->doSetChannelCount(c.count);
        EXPECT_EQ(c.component, atom->getNumChannels());
        EXPECT_EQ(c.atom, atom->getEffectiveChannelCount());
    }
    // Ordinals 7 and -1 have no channel count and must answer 0, so the lookup has to check both
    // ends of its range.
    EXPECT_EQ(0, mvr::core::ComponentWithChannelCount::numChannelsForOrdinal(7));
    EXPECT_EQ(0, mvr::core::ComponentWithChannelCount::numChannelsForOrdinal(-1));

    // "parent" inherits from a parent atom, recursively; the VU meter answers stereo for two channels.
    auto outer = componenttest::makeJournaling<TestAtom>();
    auto inner = componenttest::makeJournaling<TestAtom>();
    // Quad is chosen because its 4 differs from the 2 that "parent" gives without a parent; an
    // inner atom that ignored the outer one would be caught.
    outer->doSetChannelCount(ChannelCount::QUAD);
    inner->doSetChannelCount(ChannelCount::PARENT);
    inner->setParentRelationship(outer->getInPortsRelationship()); // any holder of the outer atom will do
    EXPECT_EQ(4, inner->getEffectiveChannelCount());
    inner->setParentRelationship(nullptr);
}

// The inport type follows the channel count: exactly two channels give type 1, while one, four and
// eight give type 0. "parent" lands on the stereo side because without a parent it counts as two.
TEST(VuMeterNodeTest, TwoChannelsTakeStereoEverythingElseMono) {
    componenttest::NodeChangeFixture::SetUpTestSuite();
    struct Case {
        ChannelCount* count;
        int channels;
        engine::PortType type;
    };
    Case const cases[] = {{ChannelCount::STEREO, 2, 1},
                          {ChannelCount::PARENT, 2, 1},
                          {ChannelCount::MONO, 1, 0},
                          {ChannelCount::QUAD, 4, 0},
                          {ChannelCount::OCTA, 8, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.count->getName().getStdString());
        auto meter = make<mvr::core::VuMeterAtom>(mvr::core::VuMeterAtomClass::getInstance());
        meter->doSetChannelCount(c.count);
        std::unique_ptr<mvr::core::EngineObjectNode> node(meter->createEngineObjectNode());
        auto const* vu = dynamic_cast<mvr::core::VuMeterNode const*>(node.get());
        // Stops the test here if another kind of node was created, before the null pointer is used
        // below.
        ASSERT_NE(nullptr, vu);
        EXPECT_EQ(c.channels, vu->getChannelCount());
        // The type does not depend on the port index. Port 7 must get the same answer as port 0,
        // so the node may not look the index up in a list of ports.
        for (unsigned int port : {0u, 1u, 7u})
            EXPECT_EQ(c.type, vu->getInPortType(port)) << port;
    }
}

} // namespace

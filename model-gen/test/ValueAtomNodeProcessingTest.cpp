// The value nodes on the audio thread: the decimal node's first block, user smoothing, automation in
// control of a user's value and the recorder's entries by source; modulation of decimal and stepped
// nodes from a source atom's node; sleeping and what wakes a node; the override protocol's corner cases;
// the domain converter atom's messages and processor; the MIDI parameter node's sleep and controller path.
#include "base/core/SharedMemory.h"
#include "model-gen/mavro_common_atoms/DomainConverterAtomClass.h"
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DeviceModulationMappingClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/IndexedValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeBase.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/IntegerValueAtomClass.h"
#include "model-gen/mavro_core/IntegerValueTypeBase.h"
#include "model-gen/mavro_core/IntegerValueTypeClass.h"
#include "model-gen/mavro_core/MidiParameterAtomClass.h"
#include "model-gen/mavro_core/MuteValueAtomClass.h"
#include "model-gen/mavro_core/NumericDomain.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/math/DomainConverterAtom.h"
#include "src/main/model-cpp/atoms/math/DomainConverterAtomProcessor.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueType.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtom.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/device/DeviceModulationMapping.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"

#include <array>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using namespace mvr::core;

// A message as the node manager hands it over; the arguments freed after.
void send(engine::Processable* node, unsigned int message, engine::Arguments* arguments) {
    // The unique_ptr owns the arguments from the first line on, so they are freed even if
    // onMessage throws. They live only for the call, and a node that wants to keep a value has to
    // copy it out of them.
    std::unique_ptr<engine::Arguments> owned(arguments);
    node->onMessage(message, owned.get());
}

// A parent that notes how often a child's choice of process function changed.
class CountingParent : public EngineObjectNode {
public:
    CountingParent() : EngineObjectNode(nullptr) {}
    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    void childProcessableWasInvalidated(engine::Processable*) override { ++invalidations; }
    int invalidations = 0;
};

// A modulation source: outport 0 holds whatever the test writes.
class SourceNode : public engine::Processable {
public:
    engine::Outport* getOutport(unsigned int) override { return &out; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    // Writes one sample as a repeating pattern of length one, so the buffer is marked as
    // compressed. Blocks written this way take the constant paths of the nodes, while ramp() makes
    // them work sample by sample.
    void constant(float value) { out.getBuffer()->afterCompressedWrite<1>(&value); }
    // Sample i holds from + step * i. For example ramp(-0.75, 0.25, 64) starts at -0.75, reaches 0
    // at sample 3 and ends at 15 in sample 63.
    void ramp(float from, float step, unsigned frames) {
        float* data = out.getBuffer()->data();
        for (unsigned i = 0; i < frames; ++i)
            data[i] = from + step * float(i);
        // The samples were written straight through data(), which tells the buffer nothing, so it
        // has to be told afterwards that it holds a newly written, varying signal.
        out.getBuffer()->afterWrite(false);
    }
    engine::AudioOutport out{1024, 1};
};

// A polyphonic modulation source: one constant outport per voice.
class VoicedSourceNode : public ComponentNode {
public:
    VoicedSourceNode() : ComponentNode(nullptr) {}
    // A reader that asks for the plain outport gets voice 0's signal. This is why a mapping that
    // is not polyphonic adds voice 0's value to the whole node.
    engine::Outport* getOutport(unsigned int) override { return &outs[0]; }
    // The modulo keeps the index inside the three outports whatever voice number is asked for;
    // voice 3 would read voice 0's port.
    engine::Outport* getVoiceOutport(unsigned int, unsigned int voice) override { return &outs[voice % 3]; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    void constants(std::array<float, 3> const& values) {
        for (size_t v = 0; v < 3; ++v)
            outs[v].getBuffer()->afterCompressedWrite<1>(&values[v]);
    }
    // Replaces the signal of a single voice. constants() writes all three ports, so a test that
    // mixes both calls constants() first and ramp() after it, or the ramp would be lost.
    void ramp(size_t voice, float from, float step, unsigned frames) {
        float* data = outs[voice].getBuffer()->data();
        for (unsigned i = 0; i < frames; ++i)
            data[i] = from + step * float(i);
        outs[voice].getBuffer()->afterWrite(false);
    }
    engine::AudioOutport outs[3] = {{1024, 1}, {1024, 1}, {1024, 1}};
};

// A chain whose interpolators play as the test says.
class StubChain : public AutomationLaneSequencerChainBase {
public:
    StubChain() : AutomationLaneSequencerChainBase(FLOAT_DECIMAL, 3) {}
    void processTimeline(engine::Context const*, ValueAtomNode*) override {}
    EventSequencerProcessor* getSequencer(unsigned) override { return nullptr; }
    engine::EventBufferBase const* getSequencerOutput(unsigned) override { return nullptr; }
    // The range check comes first, so an index beyond the three flags is answered with false and
    // does not read past the array. The tests set index 0 to stand for the absolute automation
    // playing.
    bool isInterpolatorPlaying(unsigned index) const override { return index < 3 && playing[index]; }
    bool playing[3] = {false, false, false};
};

// A decimal node that notes the polyphony it is told of.
class PolyphonyNotingNode : public DecimalValueAtomNode {
public:
    using DecimalValueAtomNode::DecimalValueAtomNode;
    // Each call is appended, also when it repeats the last answer, so a test can compare the
    // number and order of the notifications and not just the final state.
    void onSetIsPolyphonic(bool polyphonic) override { told.push_back(polyphonic); }
    std::vector<bool> told;
};

// A domain converter whose node writes down the messages it gets: id, slot 0's type and value.
class RecordingConverterNode : public AbstractAtomNode {
public:
    RecordingConverterNode(mvr::common_atoms::DomainConverterAtom const* atom, std::vector<std::string>* log)
        : AbstractAtomNode(atom), mLog(log) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        // The null check must stay first because the other conditions dereference the arguments.
        // Anything but exactly one INT slot falls through to the " ?" form below.
        bool const isInt =
            arguments != nullptr && arguments->getCount() == 1 && arguments->getSlotType(0) == engine::Arguments::INT;
        // A source domain change to LOG, for instance, is logged as "0 int 7": message 0 with the
        // domain's id 7.
        mLog->push_back(std::to_string(message) + (isInt ? " int " + std::to_string(arguments->getInt(0)) : " ?"));
    }

private:
    std::vector<std::string>* mLog;
};

// Swaps in the recording node through doCreateNode, so the atom's own setters and the node manager
// run as usual and only the receiving end is replaced. The log is held by plain pointer and must
// outlive both the atom and its nodes.
class RecordingConverter : public mvr::common_atoms::DomainConverterAtom {
public:
    explicit RecordingConverter(std::vector<std::string>* log) : mLog(log) {}
    EngineObjectNode* doCreateNode() override { return new RecordingConverterNode(this, mLog); }

private:
    std::vector<std::string>* mLog;
};

// The shared ground of the tests: a context of 64 samples per block, a recorder, and owners for
// the nodes and mappings that the helpers make. The helpers return plain pointers into these
// owners, which stay valid until TearDown clears them, even after the test body's own locals are
// gone.
class ValueAtomNodeProcessing : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        context.setSampleRate(48000.0);
        // Blocks are 64 samples long, so the sample indexes in the expectations run from 0 to 63.
        context.setLen(64);
        recorderModel = modeltest::withDefaults<TrackRecorder>(TrackRecorderClass::getInstance(), 3);
        // The recorder node gets its model by plain pointer; recorderModel keeps that model alive
        // for as long as the fixture exists.
        recorder = std::make_unique<TrackRecorderNode>(recorderModel.get(), nullptr);
    }
    // The order matters. Value nodes point to mapping nodes as children and to the recorder, so
    // they go first, and the base fixture is torn down last. Left to member destruction the
    // recorder would go before the nodes, because it is declared after them.
    void TearDown() override {
        nodes.clear();
        mappingNodes.clear();
        recorder.reset();
        NodeChangeFixture::TearDown();
    }
    // Builds the atom with a type of its own, so that range and smoothing can differ from test to
    // test. The value is plain, not normalized: with a range of 0 to 10 a value of 2 is stored as
    // 2.
    SmartPtr<DecimalValueAtom> decimalAtom(double min, double max, double value, bool smoothing) {
        auto atom = modeltest::withDefaults<DecimalValueAtom>(DecimalValueAtomClass::getInstance());
        auto type = modeltest::withDefaults<DecimalValueType>(DecimalValueTypeClass::getInstance());
        // Naming the base class in the call turns off virtual dispatch, so the property is set
        // directly and an override in a derived class does not run. The same form is used for the
        // other setup values in these tests.
        type->DecimalValueTypeBase::doSetMin(min);
        type->DecimalValueTypeBase::doSetMax(max);
        type->DecimalValueTypeBase::doSetParameterSmoothing(smoothing);
        DecimalValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
        atom->DecimalValueAtomBase::doSetValue(value);
        // The fixture keeps a reference to the type because the local one ends with this function,
        // while nodes built on the atom live until TearDown.
        types.push_back(type);
        return atom;
    }
    // Wraps an atom in a node of the wanted class, owned by the fixture. The node is made directly
    // and not through the node manager, so a test that uses it must send the node its messages
    // itself.
    template <typename Node, typename Atom>
    Node* adopt(Atom* atom) {
        nodes.emplace_back(new Node(atom));
        auto* node = static_cast<Node*>(nodes.back().get());
        node->setParentProcessable(&parent);
        return node;
    }
    // Makes a mapping node whose parent is the source, and that parent is where the mapping reads
    // its signal. The test must still add the result to a value node as a child of container 0.
    // The contribution is source * amount, so an amount of 2 turns a source of 0.5 into 1.
    DeviceModulationMappingNode* mappingFrom(engine::Processable& source, double amount, bool polyphonic = false) {
        auto mapping = modeltest::withDefaults<DeviceModulationMapping>(DeviceModulationMappingClass::getInstance());
        mapping->DeviceModulationMappingBase::doSetAmount(amount);
        mapping->DeviceModulationMappingBase::doSetIsPolyphonic(polyphonic);
        mappings.push_back(mapping);
        mappingNodes.emplace_back(new DeviceModulationMappingNode(mapping.get()));
        mappingNodes.back()->setParentProcessable(&source);
        return mappingNodes.back().get();
    }
    // Reads the node's own output, which leaves out the polyphonic modulation when voice
    // processors run. Later indexes are used by the tests only for blocks that vary; for constant
    // blocks they look at sample 0.
    float out(DecimalValueAtomNode const* node, unsigned i = 0) const { return node->getOutput()->data()[i]; }
    // The events of an outport: (sample, value).
    template <typename Event>
    static std::vector<std::pair<int, int>> eventsOf(engine::Outport* port) {
        // Both casts are unchecked: the port has to be an event port and Event has to match the
        // records in it, IntEvent for integer and indexed nodes and BoolEvent for booleans.
        auto const* buffer = static_cast<engine::EventOutport*>(port)->getEventBuffer();
        std::vector<std::pair<int, int>> events;
        for (int i = 0; i < buffer->getCount(); ++i) {
            auto const* event = static_cast<Event const*>(buffer->getRecord(size_t(i)));
            // Event times are in 1/256 of a sample, so 2560 becomes sample 10. INT32_MIN marks the
            // value carried over from before the block and is kept as it is, since shifting it
            // would turn the marker into an ordinary negative number.
            events.emplace_back(event->time == INT32_MIN ? INT32_MIN : event->time >> 8, int(event->value));
        }
        return events;
    }
    // Lists the recorder's pending entries in the order they were added. Nothing in the tests
    // takes them out again, so the list grows over the cases of a table.
    std::vector<int> pendingTypes() const {
        std::vector<int> types;
        for (size_t i = 0; i < recorder->getPendingAutomationChangeCount(); ++i)
            types.push_back(int(recorder->getPendingAutomationChange(i).type));
        return types;
    }

    engine::test::TestEngine engine{64};
    engine::Context context;
    // Declared before the node containers, so it is destroyed after them; nodes made by adopt()
    // point to it as their parent.
    CountingParent parent;
    std::vector<SmartPtr<DecimalValueType>> types;
    std::vector<SmartPtr<DeviceModulationMapping>> mappings;
    std::vector<std::unique_ptr<DeviceModulationMappingNode>> mappingNodes;
    std::vector<std::unique_ptr<EngineObjectNode>> nodes;
    SmartPtr<TrackRecorder> recorderModel;
    std::unique_ptr<TrackRecorderNode> recorder;
};

} // namespace

// The comparison is made on the bits, so a change to the constant that still prints as the same
// decimal number would be noticed.
TEST(DecimalValueNodeConstants, NoCachedValueHasItsBitPattern) {
    EXPECT_EQ(std::bit_cast<uint32_t>(DecimalValueAtomNode::NO_CACHED_VALUE), 0xC61C3C7Eu);
    // The node has no model atom and starts at 0.25, yet that start value does not count as
    // reported: the marker stays until reportAutomationValue is called.
    DecimalValueAtomNode node(nullptr, 0.25f);
    EXPECT_EQ(std::bit_cast<uint32_t>(node.getReportedValue()), 0xC61C3C7Eu);
    node.reportAutomationValue(0.5f);
    EXPECT_EQ(node.getReportedValue(), 0.5f);
}

// Runs the same steps with smoothing on and off. Each pass has its own atom and node, so no
// smoother state is carried from the first into the second.
TEST_F(ValueAtomNodeProcessing, UserValuesStartAtOnceThenFollowTheSmootherUnlessSmoothingIsOff) {
    for (bool smoothing : {true, false}) {
        auto atom = decimalAtom(0.0, 1.0, 0.25, smoothing);
        auto* node = adopt<DecimalValueAtomNode>(atom.get());
        node->startProcessing();
        node->processf(&context);
        EXPECT_EQ(out(node), 0.25f) << "the first block starts at the published value";
        EXPECT_TRUE(node->getOutput()->isCompressed());
        // MODEL_VALUE is how a user's change arrives. The node has already played a block by now,
        // so with smoothing this is a move to glide through and not a starting value.
        node->setCurrentValue(DecimalValueAtomNode::MODEL_VALUE, 0.75f);
        node->processf(&context);
        if (smoothing) {
            EXPECT_FALSE(node->getOutput()->isCompressed());
            // The smoother has already moved at sample 0 and has not arrived at sample 63, so the
            // glide from 0.25 to 0.75 lasts longer than one block of 64 samples.
            EXPECT_GT(out(node, 0), 0.25f);
            EXPECT_LT(out(node, 63), 0.75f) << "a ramp, not a step";
            EXPECT_LT(out(node, 0), out(node, 63));
        } else {
            EXPECT_EQ(out(node, 0), 0.75f);
            EXPECT_TRUE(node->getOutput()->isCompressed());
        }
        // startProcessing marks a first block again: the output jumps.
        node->setCurrentValue(DecimalValueAtomNode::MODEL_VALUE, 0.1f);
        // Called after the new value is set and before the block, so the next block counts as a
        // first one. Without it the smoothing pass would glide on towards 0.1 and not sit there at
        // sample 0.
        node->startProcessing();
        node->processf(&context);
        EXPECT_EQ(out(node), 0.1f) << smoothing;
    }
}

// Two results are checked for each case. The user's 5 is published unless automation is playing
// with neither an override nor writing in force; then the node stays at 2. The type of the
// recorded entry depends only on whether both the chain and the engine play, not on override or
// writing.
TEST_F(ValueAtomNodeProcessing, AUsersValueDuringAutomationIsRecordedNotPlayedUnlessOverriddenOrWritten) {
    auto atom = decimalAtom(0.0, 10.0, 2.0, false);
    StubChain chain;
    struct Case {
        char const* what;
        bool absolutePlays;
        bool enginePlays;
        bool override;
        bool writing;
        float published;
        int recorded;
    } const cases[] = {
        {"automation plays", true, true, false, false, 2.0f, TrackRecorderNode::AUTOMATED_VALUE_CHANGE},
        {"overridden", true, true, true, false, 5.0f, TrackRecorderNode::AUTOMATED_VALUE_CHANGE},
        {"being written", true, true, false, true, 5.0f, TrackRecorderNode::AUTOMATED_VALUE_CHANGE},
        {"engine stopped", true, false, false, false, 5.0f, TrackRecorderNode::VALUE_CHANGE},
        {"chain idle", false, true, false, false, 5.0f, TrackRecorderNode::VALUE_CHANGE},
    };
    for (Case const& c : cases) {
        auto* node = adopt<DecimalValueAtomNode>(atom.get());
        node->setTrackRecorderNode(recorder.get());
        node->attachSequencerChain(&chain);
        // Only the first interpolator is switched; the other two stay idle in every case.
        chain.playing[0] = c.absolutePlays;
        context.setIsPlaying(c.enginePlays);
        // setCurrentValue takes no context, so this block is what shows the node whether the
        // engine plays. It has to run before the user's value is set.
        node->processf(&context);
        node->setWritingAutomation(c.writing);
        if (c.override)
            node->setManualOverride(true);
        // The recorder is shared by all cases and is not emptied, so the count before the change
        // is also the index of the entry that the change adds.
        size_t const first = recorder->getPendingAutomationChangeCount();
        node->setCurrentValue(DecimalValueAtomNode::MODEL_VALUE, 5.0f);
        EXPECT_EQ(node->getCurrentValue(), c.published) << c.what;
        std::vector<int> types = pendingTypes();
        ASSERT_EQ(types.size(), first + 1) << c.what;
        EXPECT_EQ(types.back(), c.recorded) << c.what;
        auto const& entry = recorder->getPendingAutomationChange(first);
        // The recorder gets normalized values: in the range 0 to 10 the new value 5 is 0.5 and the
        // previous value 2 is 0.2. The previous value is the same in each case because every case
        // starts with a fresh node.
        EXPECT_DOUBLE_EQ(entry.newValue, 0.5) << c.what;
        EXPECT_DOUBLE_EQ(entry.previousValue, 0.2) << c.what;
        EXPECT_EQ(entry.time, 0);
        // The chain is a local of this test while the node lives on until TearDown, so the node
        // must not keep a pointer to it.
        node->detachSequencerChain(&chain);
    }
    // A preset value without a chain, and the initial value, are never recorded; without automation
    // allowed nothing is.
    auto* node = adopt<DecimalValueAtomNode>(atom.get());
    node->setTrackRecorderNode(recorder.get());
    size_t const before = recorder->getPendingAutomationChangeCount();
    node->setCurrentValue(DecimalValueAtomNode::PRESET_OR_INPORT_VALUE, 3.0f);
    node->setCurrentValue(DecimalValueAtomNode::INITIAL_VALUE, 4.0f);
    std::unique_ptr<engine::Arguments> forbid(engine::Arguments::createWithBool(false));
    // From here on the user's 6 is still published but leaves no entry, which shows that the flag
    // stops the recording and not the value.
    node->onMessage(ValueAtom::SET_ALLOW_AUTOMATION, forbid.get());
    node->setCurrentValue(DecimalValueAtomNode::MODEL_VALUE, 6.0f);
    EXPECT_EQ(recorder->getPendingAutomationChangeCount(), before);
    EXPECT_EQ(node->getCurrentValue(), 6.0f);
}

TEST_F(ValueAtomNodeProcessing, RestoringControlWithoutAutomationAllowedOnlyTellsTheRecorder) {
    auto atom = decimalAtom(0.0, 1.0, 0.0, false);
    // Both flags are set on the model before the node is made, so the node starts out overridden
    // and with automation not allowed.
    atom->ValueAtomBase::doSetIsManualOverride(true);
    atom->ValueAtomBase::doSetAllowAutomation(false);
    auto* node = adopt<DecimalValueAtomNode>(atom.get());
    node->setTrackRecorderNode(recorder.get());
    // The node manager is made current just for this call, because a node that answers a message
    // may need it to send something back to the model. It is cleared again so that later code does
    // not depend on it.
    NodeManager::setCurrent(&manager);
    node->onMessage(ValueAtom::RESTORE_AUTOMATION_CONTROL, nullptr);
    NodeManager::setCurrent(nullptr);
    // Anything the node had sent to the model would be delivered here. The last check therefore
    // proves that nothing was sent, and not merely that a message was still waiting.
    idle();
    EXPECT_TRUE(node->getManualOverride()) << "switched only while automation is allowed";
    EXPECT_EQ(pendingTypes(), std::vector<int>{TrackRecorderNode::MANUAL_OVERRIDE_ENDED});
    EXPECT_TRUE(atom->getIsManualOverride()) << "no message 13 reached the model";
}

// Having a polyphonic mapping and being polyphonic are separate things: with a single voice the
// flag for the mapping is set, but onSetIsPolyphonic is told false.
TEST_F(ValueAtomNodeProcessing, APolyphonicMappingOnOneVoiceSetsTheBitAndSaysNotPolyphonic) {
    SourceNode source;
    auto* node = static_cast<PolyphonyNotingNode*>(
        nodes.emplace_back(new PolyphonyNotingNode(static_cast<ValueAtom const*>(nullptr), 0.0f)).get());
    node->addChildNode(0, mappingFrom(source, 1.0, true), 0);
    EXPECT_TRUE(node->hasPolyphonicModulation());
    EXPECT_TRUE(node->hasModulation());
    EXPECT_EQ(node->told, std::vector<bool>{false});
    // Clearing the container drops the flag and tells the node once more, hence the second false
    // in the list.
    node->clearChildNodes(0);
    EXPECT_FALSE(node->hasPolyphonicModulation());
    EXPECT_EQ(node->told, (std::vector<bool>{false, false}));
    node->addChildNode(7, mappingFrom(source, 1.0, true), 0);
    EXPECT_FALSE(node->hasModulation()) << "only container 0 holds mappings";
}

// The order under test is value, plus each mapping's share, then the clamp, then the conversion of
// domains. The range -60 to 6 is in the value's own unit, so clamping after the conversion would
// give other results.
TEST_F(ValueAtomNodeProcessing, ModulationIsAddedScaledClampedAndConverted) {
    SourceNode source;
    auto atom = decimalAtom(-60.0, 6.0, -6.0, false);
    auto* node = adopt<DecimalValueAtomNode>(atom.get());
    node->processf(&context);
    node->addChildNode(0, mappingFrom(source, 2.0), 0);
    // Polyphonic mappings count too while the node has one voice (its output is what is read).
    node->addChildNode(0, mappingFrom(source, 1.0, true), 1);
    // Value -6 plus 2 * 1 from the first mapping plus 1 * 1 from the second gives -3.
    source.constant(1.0f);
    node->processf(&context);
    EXPECT_EQ(out(node), -3.0f);
    // Both mappings read the same ramp, so the sum climbs by 3 per sample: -6 at sample 0, 3 at
    // sample 3 and 6 at sample 4, where it meets the maximum and stays.
    source.ramp(0.0f, 1.0f, 64);
    node->processf(&context);
    EXPECT_EQ(out(node, 0), -6.0f);
    EXPECT_EQ(out(node, 3), 3.0f);
    EXPECT_EQ(out(node, 63), 6.0f) << "clamped to the range";
    // In decibels to linear gain after the modulation.
    send(node, DecimalValueType::SET_ENGINE_DOMAIN, engine::Arguments::createWithInt(0));
    // Domain 1 is decibels and engine domain 0 is linear, the same ids that the converter test
    // uses. With the source at 0 only the value is left: 10^(-6 / 20) = 0.501187.
    send(node, DecimalValueType::SET_DOMAIN, engine::Arguments::createWithInt(1));
    source.constant(0.0f);
    node->processf(&context);
    EXPECT_NEAR(out(node), 0.501187f, 1e-5f);
}

// The node's output and the voices are computed in layers: the node adds the mono mappings and
// each voice adds its polyphonic share on top of that. Voice 0 has 4 + 1 + 2 * 0.5 = 6, voice 1
// has 7, and voice 2 would have 15 but is held at 10.
TEST_F(ValueAtomNodeProcessing, PolyphonicMappingsModulateEachVoiceWhichIsClampedAndConverted) {
    struct Case {
        int domain, engineDomain;
        std::array<float, 3> voices; // each voice's output at sample 0
        float output;                // the node's own output
    };
    // Decibels to linear gain, so the second case can be written with the numbers of the first;
    // db(6) is about 1.995.
    auto const db = [](float x) { return std::pow(10.0f, x / 20.0f); };
    // Range 0..10, value 4, a mono mapping (x1 of 1) and a polyphonic one (x2 of 0.5, 1, 5 by voice): the
    // node's output 5 carries only the mono one; the third voice is clamped to 10.
    Case const cases[] = {
        {0, 0, {6.0f, 7.0f, 10.0f}, 5.0f},
        {1, 0, {db(6.0f), db(7.0f), db(10.0f)}, db(5.0f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.domain);
        SourceNode mono;
        VoicedSourceNode poly;
        mono.constant(1.0f);
        poly.constants({0.5f, 1.0f, 5.0f});
        auto atom = decimalAtom(0.0, 10.0, 4.0, false);
        auto* node = adopt<DecimalValueAtomNode>(atom.get());
        send(node, DecimalValueType::SET_ENGINE_DOMAIN, engine::Arguments::createWithInt(c.engineDomain));
        send(node, DecimalValueType::SET_DOMAIN, engine::Arguments::createWithInt(c.domain));
        node->setNumVoices(3);
        std::unique_ptr<engine::ProcessorSpecification> spec(atom->createProcessorSpecification(nullptr));
        // The array is handed over to the node by replaceProcessors and is not freed here. It
        // needs one processor per voice, matching the count given to setNumVoices.
        auto* array = new AtomProcessorArray;
        for (unsigned v = 0; v < 3; ++v)
            array->processors.push_back(atom->createProcessor(*spec, v, 3));
        node->replaceProcessors(array);
        // Checks that the atom's creator made decimal value processors, taking the last voice as
        // the sample. With another processor class the voice values below would fail in a way that
        // is harder to read.
        ASSERT_NE(dynamic_cast<DecimalValueProcessor*>(node->getProcessors().at(2)), nullptr);
        node->addChildNode(0, mappingFrom(mono, 1.0), 0);
        node->addChildNode(0, mappingFrom(poly, 2.0, true), 1);
        ASSERT_TRUE(node->runsVoiceProcessors());
        node->processf(&context);
        for (unsigned v = 0; v < 3; ++v) {
            auto const* port = dynamic_cast<engine::AudioOutport*>(node->getVoiceOutport(0, v));
            ASSERT_NE(port, nullptr);
            // A voice with modulation of its own must not write into the node's shared outport,
            // because the other voices still build on it.
            EXPECT_NE(port, node->getOutport(0)) << "voice " << v << " hands out its own buffer";
            EXPECT_NEAR(port->getBuffer()->data()[0], c.voices[v], 1e-4f) << "voice " << v;
        }
        EXPECT_NEAR(out(node), c.output, 1e-4f);
        // The displayed value is taken after the clamp and before the conversion, so it is 23 / 3
        // in both cases, also when the output is a linear gain.
        EXPECT_NEAR(node->getDisplayedValue(), (6.0f + 7.0f + 10.0f) / 3.0f, 1e-5f) << "the voices' mean, unconverted";
        // Without the polyphonic mapping every voice reads the node's output again.
        node->removeChildNode(0, mappingNodes.back().get(), 1);
        node->processf(&context);
        for (unsigned v = 0; v < 3; ++v)
            EXPECT_EQ(node->getVoiceOutport(0, v), node->getOutport(0)) << "voice " << v;
        EXPECT_NEAR(out(node, 0), c.output, 1e-4f);
    }
}

// An untouched node gives up its process function after one block and so costs nothing per chunk.
// What wakes it is tested one cause at a time.
TEST_F(ValueAtomNodeProcessing, AThousandUntouchedDecimalNodesSleepUntilSomethingMovesThem) {
    std::vector<DecimalValueAtomNode*> all;
    for (int i = 0; i < 1000; ++i) {
        nodes.emplace_back(new DecimalValueAtomNode(static_cast<ValueAtom const*>(nullptr), 0.5f));
        all.push_back(static_cast<DecimalValueAtomNode*>(nodes.back().get()));
        all.back()->setParentProcessable(&parent);
    }
    // Goes through process() because that uses the node's chosen process function, which is the
    // thing a sleeping node no longer has.
    for (DecimalValueAtomNode* node : all)
        node->process(&context);
    int processing = 0;
    for (DecimalValueAtomNode* node : all)
        processing += node->getProcessFunc().hasFunction() ? 1 : 0;
    EXPECT_EQ(processing, 0) << "no process call per chunk";
    EXPECT_EQ(all[0]->getOutput()->data()[0], 0.5f) << "the output keeps its value";

    SourceNode source;
    engine::EventOutport feed{9, 4};
    // Each cause acts on a sleeping node of its own, so a cause that fails to wake its node cannot
    // be hidden by an earlier one that did.
    struct Wake {
        char const* what;
        std::function<void(DecimalValueAtomNode*)> act;
    } const wakes[] = {
        {"value", [](DecimalValueAtomNode* n) { send(n, 2, engine::Arguments::createWithDouble(0.7)); }},
        {"range",
         [](DecimalValueAtomNode* n) { send(n, DecimalValueType::SET_MAX, engine::Arguments::createWithDouble(2)); }},
        {"domain",
         [](DecimalValueAtomNode* n) { send(n, DecimalValueType::SET_DOMAIN, engine::Arguments::createWithInt(1)); }},
        {"engine domain",
         [](DecimalValueAtomNode* n) {
             send(n, DecimalValueType::SET_ENGINE_DOMAIN, engine::Arguments::createWithInt(1));
         }},
        {"mapping", [&](DecimalValueAtomNode* n) { n->addChildNode(0, mappingFrom(source, 1.0), 0); }},
        {"observed",
         [](DecimalValueAtomNode* n) {
             send(n, ValueAtomNode::OBSERVED_CHANGED, engine::Arguments::createWithBool(true));
         }},
        {"start", [](DecimalValueAtomNode* n) { n->startProcessing(); }},
    };
    for (size_t k = 0; k < std::size(wakes); ++k) {
        // Node 0 is skipped because its output was checked above; the seven causes use nodes 1 to
        // 7.
        DecimalValueAtomNode* node = all[k + 1];
        wakes[k].act(node);
        EXPECT_TRUE(node->getProcessFunc().hasFunction()) << wakes[k].what;
    }
    // A settable node with a connected inport never sleeps; disconnected, it does.
    auto settableAtom = decimalAtom(0.0, 1.0, 0.5, false);
    auto* settable = adopt<SettableDecimalValueAtomNode>(settableAtom.get());
    settable->connectInport(0, &feed);
    // An inport can bring a new value in any block, so the node has to stay awake while it is
    // connected even though nothing has changed.
    settable->process(&context);
    EXPECT_TRUE(settable->getProcessFunc().hasFunction());
    settable->connectInport(0, nullptr);
    // Disconnecting alone does not put the node to sleep; the decision falls in the next block, so
    // one has to run before the check.
    settable->process(&context);
    EXPECT_FALSE(settable->getProcessFunc().hasFunction());
    // Only the node of the mapping case has the mapping, and the loop simply asks all of them. It
    // is taken out here because its source is a local of this test and the nodes are not.
    for (auto const& mapping : mappingNodes)
        for (DecimalValueAtomNode* node : all)
            node->removeChildNode(0, mapping.get(), 0);
}

// --- stepped values ---

TEST_F(ValueAtomNodeProcessing, SteppedOutputsStartAtIntMinAndCarryOneEventPerChangedSample) {
    auto atom = modeltest::withDefaults<IntegerValueAtom>(IntegerValueAtomClass::getInstance());
    auto type = modeltest::withDefaults<IntegerValueTypeBase>(IntegerValueTypeClass::getInstance());
    type->doSetMin(0);
    type->doSetMax(9);
    IntegerValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
    atom->IntegerValueAtomBase::doSetValue(4);
    auto* node = adopt<IntegerValueAtomNode>(atom.get());
    using Events = std::vector<std::pair<int, int>>;
    // The start value is already in the outport before a block has run, so a reader that connects
    // early finds 4 there.
    EXPECT_EQ(eventsOf<engine::IntEvent>(node->getOutport(0)), (Events{{INT32_MIN, 4}}));
    EXPECT_EQ(node->getLastOutputValue(), 4);
    node->processf(&context);
    EXPECT_EQ(eventsOf<engine::IntEvent>(node->getOutport(0)), (Events{{INT32_MIN, 4}})) << "steady: nothing new";
    EXPECT_FALSE(node->getProcessFunc().hasFunction()) << "and asleep";

    SourceNode source;
    // Adding a mapping wakes the node again; without that the ramp below would not be read.
    node->addChildNode(0, mappingFrom(source, 1.0), 0);
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
    // floor(4 + m + 0.5) with m from -0.75 by 0.25 per sample: 3 at sample 0, one step up every four
    // samples from sample 1, held at the maximum 9 from sample 21.
    source.ramp(-0.75f, 0.25f, 64);
    node->processf(&context);
    EXPECT_EQ(eventsOf<engine::IntEvent>(node->getOutport(0)),
              (Events{{INT32_MIN, 4}, {0, 3}, {1, 4}, {5, 5}, {9, 6}, {13, 7}, {17, 8}, {21, 9}}));
    // Modulation that does not vary: one event when its rounded value changes, none after.
    source.constant(-1.4f);
    node->processf(&context);
    EXPECT_EQ(eventsOf<engine::IntEvent>(node->getOutport(0)), (Events{{INT32_MIN, 9}, {0, 3}}));
    node->processf(&context);
    EXPECT_EQ(eventsOf<engine::IntEvent>(node->getOutport(0)), (Events{{INT32_MIN, 3}}));
    node->clearChildNodes(0);
}

// The integer counterpart of the decimal voice test. Voices add their share to the node's
// unrounded sum and round once: rounding the share of 2.4 first would hide the difference between
// 2.4 and 2.
TEST_F(ValueAtomNodeProcessing, PolyphonicMappingsGiveEachIntegerVoiceItsOwnEvents) {
    auto atom = modeltest::withDefaults<IntegerValueAtom>(IntegerValueAtomClass::getInstance());
    auto type = modeltest::withDefaults<IntegerValueTypeBase>(IntegerValueTypeClass::getInstance());
    type->doSetMin(0);
    type->doSetMax(9);
    IntegerValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
    atom->IntegerValueAtomBase::doSetValue(4);
    auto* node = adopt<IntegerValueAtomNode>(atom.get());
    node->setNumVoices(3);
    std::unique_ptr<engine::ProcessorSpecification> spec(atom->createProcessorSpecification(nullptr));
    auto* array = new AtomProcessorArray;
    for (unsigned v = 0; v < 3; ++v)
        array->processors.push_back(atom->createProcessor(*spec, v, 3));
    node->replaceProcessors(array);
    ASSERT_NE(dynamic_cast<AbstractIntegerValueAtomProcessor*>(node->getProcessors().at(2)), nullptr);
    SourceNode mono;
    VoicedSourceNode poly;
    mono.constant(1.0f);
    poly.constants({0.0f, 2.4f, 0.0f});
    // Comes after constants(), which also writes voice 2, so that the ramp is what voice 2 plays.
    poly.ramp(2, 0.0f, 0.25f, 64);
    node->addChildNode(0, mappingFrom(mono, 1.0), 0);
    node->addChildNode(0, mappingFrom(poly, 1.0, true), 1);
    ASSERT_TRUE(node->runsVoiceProcessors());
    node->processf(&context);
    using Events = std::vector<std::pair<int, int>>;
    // The node carries the mono mapping only (4 + 1); each voice adds its own signal to that.
    struct Case {
        unsigned voice;
        Events events;
    };
    // Voice 2 follows floor(5 + 0.25 * i + 0.5), which first reaches 6 at sample 2 and 9 at sample
    // 14; sample 18 would give 10 and is held at 9. Voices 1 and 2 have no carried-over event,
    // because their ports have not held a value before this block.
    Case const cases[] = {
        {0, {{INT32_MIN, 4}, {0, 5}}},                   // no modulation of its own: the node's events
        {1, {{0, 7}}},                                   // floor(5 + 2.4 + 0.5)
        {2, {{0, 5}, {2, 6}, {6, 7}, {10, 8}, {14, 9}}}, // a step every four samples, held at the maximum
    };
    EXPECT_EQ(eventsOf<engine::IntEvent>(node->getOutport(0)), (Events{{INT32_MIN, 4}, {0, 5}}));
    for (Case const& c : cases)
        EXPECT_EQ(eventsOf<engine::IntEvent>(node->getVoiceOutport(0, c.voice)), c.events) << "voice " << c.voice;
    EXPECT_EQ(node->getVoiceOutport(0, 0), node->getOutport(0));
    // A steady next chunk: the voice keeps its value and writes nothing new.
    node->processf(&context);
    EXPECT_EQ(eventsOf<engine::IntEvent>(node->getVoiceOutport(0, 1)), (Events{{INT32_MIN, 7}}));
    // With the mapping gone the voices point to the node's outport at once, with no block needed
    // in between.
    node->clearChildNodes(0);
    for (unsigned v = 0; v < 3; ++v)
        EXPECT_EQ(node->getVoiceOutport(0, v), node->getOutport(0)) << "voice " << v;
}

// The modulation is added to the user's value, which is on throughout, and not to the last output.
// That is why 0.49 gives on again right after a block that was off. At exactly -0.5 the result is
// off.
TEST_F(ValueAtomNodeProcessing, TheBooleansThresholdsHoldUnderRealModulation) {
    auto atom = modeltest::withDefaults<BooleanValueAtom>(BooleanValueAtomClass::getInstance());
    atom->BooleanValueAtomBase::doSetValue(true);
    auto* node = adopt<BooleanValueAtomNode>(atom.get());
    SourceNode source;
    node->addChildNode(0, mappingFrom(source, 1.0), 0);
    struct Case {
        float modulation;
        bool on;
    } const cases[] = {{-0.49f, true}, {-0.5f, false}, {0.49f, true}};
    for (Case const& c : cases) {
        source.constant(c.modulation);
        node->processf(&context);
        // A block without a change holds just the carried-over event and a block with one ends
        // with the new event, so the last record is the value in force in both cases.
        auto const* buffer = static_cast<engine::EventOutport*>(node->getOutport(0))->getEventBuffer();
        auto const* last = static_cast<engine::BoolEvent const*>(buffer->getRecord(size_t(buffer->getCount() - 1)));
        EXPECT_EQ(last->value, c.on) << c.modulation;
    }
    node->clearChildNodes(0);
}

// --- the domain converter ---

TEST_F(ValueAtomNodeProcessing, PolyphonicMappingsSwitchEachBooleanVoiceByTheThresholds) {
    auto atom = modeltest::withDefaults<BooleanValueAtom>(BooleanValueAtomClass::getInstance());
    atom->BooleanValueAtomBase::doSetValue(true);
    // Ordinary booleans make voice processors; the mute class in a later test does not. Without
    // processors the voices could not differ from the node.
    ASSERT_TRUE(atom->shouldCreateProcessors());
    auto* node = adopt<BooleanValueAtomNode>(atom.get());
    node->setNumVoices(3);
    std::unique_ptr<engine::ProcessorSpecification> spec(atom->createProcessorSpecification(nullptr));
    auto* array = new AtomProcessorArray;
    for (unsigned v = 0; v < 3; ++v)
        array->processors.push_back(atom->createProcessor(*spec, v, 3));
    node->replaceProcessors(array);
    VoicedSourceNode poly;
    // On stays on above -0.5; the third voice falls below it at sample 4 of its ramp.
    poly.constants({0.0f, -0.49f, 0.0f});
    poly.ramp(2, 0.0f, -0.125f, 64);
    node->addChildNode(0, mappingFrom(poly, 1.0, true), 0);
    node->processf(&context);
    using Events = std::vector<std::pair<int, int>>;
    struct Case {
        unsigned voice;
        Events events;
    } const cases[] = {
        {0, {{INT32_MIN, 1}, {0, 1}}}, // the node's own events (its first output is forced)
        {1, {{0, 1}}},
        {2, {{0, 1}, {4, 0}}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(eventsOf<engine::BoolEvent>(node->getVoiceOutport(0, c.voice)), c.events) << "voice " << c.voice;
    EXPECT_EQ(node->getVoiceOutport(0, 0), node->getOutport(0));
    EXPECT_NE(node->getVoiceOutport(0, 2), node->getOutport(0));
    node->clearChildNodes(0);
}

// A connected inport acts like a new value for the whole block: the last event wins, the output
// changes at sample 0 and the model is told. The event's position inside the block is not kept.
TEST_F(ValueAtomNodeProcessing, SteppedInportsTakeOverTheValueAndReportIt) {
    auto intAtom = modeltest::withDefaults<IntegerValueAtom>(IntegerValueAtomClass::getInstance());
    auto type = modeltest::withDefaults<IntegerValueTypeBase>(IntegerValueTypeClass::getInstance());
    type->doSetMin(0);
    type->doSetMax(9);
    IntegerValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(intAtom.get(), type.get());
    intAtom->IntegerValueAtomBase::doSetValue(4);
    auto boolAtom = modeltest::withDefaults<BooleanValueAtom>(BooleanValueAtomClass::getInstance());
    auto* intNode = adopt<IntegerValueAtomNode>(intAtom.get());
    auto* boolNode = adopt<BooleanValueAtomNode>(boolAtom.get());
    // The port types, 13 for integer and 8 for boolean, are the first argument of the matching
    // outports below; a source has to be made with the type of the inport it feeds.
    EXPECT_EQ(intNode->getInPortType(0), 13);
    EXPECT_EQ(boolNode->getInPortType(0), 8);
    engine::EventOutport intSource(13, 8);
    engine::EventOutport boolSource(8, 8);
    // Two events in one block, 2 at sample 0 and 7 at sample 10. The node ends at 7 and writes a
    // single event at sample 0, so the 2 does not appear in its output.
    engine::IntEvent intEvents[] = {{0, 2}, {256 * 10, 7}};
    for (auto const& event : intEvents)
        intSource.getEventBuffer()->appendRecord(&event);
    engine::BoolEvent boolEvent;
    boolEvent.time = 256 * 3;
    boolEvent.value = true;
    boolSource.getEventBuffer()->appendRecord(&boolEvent);
    // One block without a connection puts the nodes to sleep first, so the check after
    // connectInport proves a real wake.
    intNode->processf(&context);
    boolNode->processf(&context);
    ASSERT_TRUE(intNode->isSleeping());
    intNode->connectInport(0, &intSource);
    boolNode->connectInport(0, &boolSource);
    EXPECT_FALSE(intNode->isSleeping()) << "a connected inport wakes the node";
    intNode->processf(&context);
    boolNode->processf(&context);
    using Events = std::vector<std::pair<int, int>>;
    EXPECT_EQ(intNode->getValue(), 7) << "the chunk's last event";
    EXPECT_EQ(eventsOf<engine::IntEvent>(intNode->getOutport(0)), (Events{{INT32_MIN, 4}, {0, 7}}));
    EXPECT_TRUE(boolNode->getValue());
    EXPECT_EQ(eventsOf<engine::BoolEvent>(boolNode->getOutport(0)).back(), (std::pair<int, int>{0, 1}));
    EXPECT_FALSE(intNode->isSleeping()) << "a connected inport keeps the node awake";
    EXPECT_FALSE(boolNode->isSleeping());
    // The report to the model waits in a queue and arrives here, not during the block.
    idle();
    EXPECT_EQ(intAtom->getValue(), 7) << "reported to the model as message 1";
    EXPECT_TRUE(boolAtom->getValue());
    // The same value again reports nothing new; a disconnected inport lets the node sleep again.
    intNode->processf(&context);
    EXPECT_EQ(eventsOf<engine::IntEvent>(intNode->getOutport(0)), (Events{{INT32_MIN, 7}}));
    intNode->connectInport(0, nullptr);
    intNode->processf(&context);
    EXPECT_TRUE(intNode->isSleeping());
}

TEST_F(ValueAtomNodeProcessing, SpecialSwitchesMakeNoProcessors) {
    // Same C++ atom class as an ordinary boolean, but with the mute class as its definition, and
    // the definition is what decides against processors.
    auto mute = modeltest::withDefaults<BooleanValueAtom>(MuteValueAtomClass::getInstance());
    EXPECT_FALSE(mute->shouldCreateProcessors());
    EXPECT_EQ(mute->getProcessorCreator().getSingleton(), nullptr);
}

// The first half watches the messages that go from atom to node, the second half runs a real
// processor with the domains the first half left on the atom, so the last cases of the table
// matter to both.
TEST_F(ValueAtomNodeProcessing, TheDomainConverterSendsItsDomainsOnEveryCallAndConverts) {
    std::vector<std::string> sent;
    // The recording subclass is made with new and not by the class object, so the steps that would
    // prepare a fresh instance, afterAllocation and the default of each property, are done by
    // hand. The log is declared before the atom and so outlives it.
    auto atom = SmartPtr<RecordingConverter>(new RecordingConverter(&sent));
    atom->afterAllocation();
    for (pindra::core::PropertyDefinition* property : atom->getDefinition()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(atom.get());
    EXPECT_EQ(atom->getSourceDomain(), NumericDomain::LINEAR);
    std::unique_ptr<EngineObjectNode> node(atom->createEngineObjectNodeHierarchy());
    ASSERT_NE(node, nullptr);
    // Message 0 carries the source domain and message 1 the destination. The ids seen here are 0
    // for linear, 1 for decibel, 2 for pitch and 7 for log.
    struct Case {
        NumericDomain* domain;
        bool source;
        char const* sent;
    } const cases[] = {
        {NumericDomain::LOG, true, "0 int 7"},     {NumericDomain::LOG, true, "0 int 7"}, // unchanged, sent again
        {NumericDomain::PITCH, false, "1 int 2"},  {NumericDomain::DECIBEL, true, "0 int 1"},
        {NumericDomain::LINEAR, false, "1 int 0"},
    };
    for (Case const& c : cases) {
        change([&] {
            if (c.source)
                atom->doSetSourceDomain(c.domain);
            else
                atom->doSetDestinationDomain(c.domain);
        });
        // The log is compared whole and then cleared, so a change that sent two messages, or none,
        // would fail its own case.
        EXPECT_EQ(sent, std::vector<std::string>{c.sent});
        sent.clear();
    }
    EXPECT_EQ(atom->getSourceDomain(), NumericDomain::DECIBEL);
    EXPECT_EQ(atom->getDestinationDomain(), NumericDomain::LINEAR);

    engine::ProcessorSpecification spec(atom->getProcessorCreator(), engine::portList(0), engine::portList(0), 0);
    // The component is set before the processor is made, because the processor takes its starting
    // domains from the atom: decibel to linear, as the table left them.
    spec.setComponent(atom.get());
    mvr::common_atoms::DomainConverterAtomProcessor processor(spec, engine::ProcessorEnvironment());
    EXPECT_EQ(processor.getSourceDomain(), NumericDomainEnum::DECIBEL);
    SourceNode input;
    processor.connectInport(0, &input.out);
    input.constant(-6.0f);
    processor.processf(&context);
    auto const* result = static_cast<engine::AudioOutport*>(processor.getOutport(0))->getBuffer();
    EXPECT_TRUE(result->isCompressed()) << "a constant is converted as one pattern";
    EXPECT_NEAR(result->data()[0], 0.501187f, 1e-5f);
    // Both domains are set to pitch, id 2. With equal domains the ramp has to come out unchanged,
    // so the comparison below is exact and has no tolerance.
    for (auto [message, id] : {std::pair<unsigned, int>{0, 2}, {1, 2}}) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(id));
        processor.onMessage(message, arguments.get());
    }
    input.ramp(60.0f, 1.0f, 64);
    processor.processf(&context);
    for (unsigned i = 0; i < 64; ++i)
        ASSERT_EQ(result->data()[i], 60.0f + float(i)) << "equal domains pass the input through";
    EXPECT_EQ(processor.getOutport(1), nullptr);
    EXPECT_EQ(processor.getInport(1), nullptr);
}

// --- MIDI parameters ---

TEST_F(ValueAtomNodeProcessing, AMidiParameterWithoutAChainSleepsAfterItsFirstChunk) {
    auto* node = static_cast<MidiParameterAtomNode*>(
        nodes.emplace_back(new MidiParameterAtomNode(static_cast<MidiParameterAtom const*>(nullptr))).get());
    node->setParentProcessable(&parent);
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
    node->processf(&context);
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    EXPECT_EQ(node->getLastSentValue(), MidiParameterAtomNode::NONE_SENT);
    // A controller's value wakes it, mapped into the bend's range -1 .. 1.
    node->setNormalizedValueFromController(nullptr, 0.75);
    EXPECT_TRUE(node->getProcessFunc().hasFunction());
    EXPECT_EQ(node->getCurrentValue(), 0.5f);
}

// --- the records in the application's shared memory ---

namespace {

// Adds shared memory to the fixture, with an application side that owns the blocks and a client
// that the nodes write through. Each block starts with an eight-byte word holding its size, and
// the record follows it, so the record of block 2 is at 2 * 4096 + 8 = 8200.
class ValueRecords : public ValueAtomNodeProcessing {
protected:
    static constexpr int BLOCK_SIZE = 4096, BLOCKS = 4;
    // The process id in the name keeps test processes that run at the same time from opening each
    // other's memory.
    std::string const name = "quenda-value-records-" + std::to_string(getpid());
    std::unique_ptr<sharedmemorytest::Application> application;
    std::vector<SmartPtr<pindra::core::ModelObject>> objects;

    void SetUp() override {
        ValueAtomNodeProcessing::SetUp();
        // The application has to create the chunk and write the size words before the client is
        // made, because the client opens the memory by name and expects to find it there.
        application = std::make_unique<sharedmemorytest::Application>(name);
        application->createChunk(0, BLOCK_SIZE * BLOCKS);
        for (int block = 0; block < BLOCKS; ++block)
            application->put(0, uint64_t(block) * BLOCK_SIZE, BLOCK_SIZE);
        base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), BLOCK_SIZE, BLOCKS);
    }
    void TearDown() override {
        // The nodes hold records in the shared memory, so they go first, then the helpers, the
        // client and the application's memory. The base TearDown clears the node list again, which
        // does nothing by then.
        nodes.clear();
        objects.clear();
        base::core::engineSharedMemoryClient = nullptr;
        application.reset();
        ValueAtomNodeProcessing::TearDown();
    }
    // The atom's record in block `block`.
    void withRecord(ValueAtom* atom, int block) {
        auto helper = modeltest::withDefaults<EngineSharedMemoryHelper>(EngineSharedMemoryHelperClass::getInstance());
        EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
            helper.get(), block * BLOCK_SIZE);
        ValueAtomClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(atom,
                                                                                                      helper.get());
        // Keeps the helper alive until TearDown; the local reference ends with this function.
        objects.push_back(SmartPtr<pindra::core::ModelObject>(helper.get()));
    }
    // The application's 64-bit view of the record's first eight bytes.
    uint64_t record(int block) { return application->get(0, uint64_t(block) * BLOCK_SIZE + 8); }
};

} // namespace

// The record is shared by two writers. The node writes the float in bytes 0 to 3 and the chain
// flag in byte 5, the application writes byte 4, and neither may disturb the other's bytes.
TEST_F(ValueRecords, TheApplicationReadsTheDecimalAndDiscreteRecordsAndOwnsByteFour) {
    auto decimal = decimalAtom(0.0, 1.0, 0.375, false);
    withRecord(decimal.get(), 1);
    auto* node = adopt<DecimalValueAtomNode>(decimal.get());
    node->setChainFlag(true);
    node->processf(&context);
    uint64_t word = record(1);
    // The low half of the word is the first four bytes on a little-endian machine. memcpy turns
    // these bits into a float without breaking the aliasing rules.
    float value;
    uint32_t const low = uint32_t(word);
    std::memcpy(&value, &low, sizeof value);
    EXPECT_EQ(value, 0.375f) << "float at 0";
    EXPECT_EQ((word >> 32) & 0xFF, 0u) << "byte 4 untouched";
    EXPECT_EQ((word >> 40) & 0xFF, 1u) << "chain flag at 5";
    EXPECT_FALSE(node->getSharedMemoryIsProcessingValue());
    // The application sets byte 4; the node reads it and leaves it.
    application->put(0, uint64_t(1) * BLOCK_SIZE + 8, word | (uint64_t(1) << 32));
    // No block has run since the application's write, so the node reads the shared byte directly
    // and does not use a copy of its own.
    EXPECT_TRUE(node->getSharedMemoryIsProcessingValue());
    node->setChainFlag(false);
    node->startProcessing();
    node->processf(&context);
    // The mask covers bytes 4 and 5 together: 1 means that byte 4 is still set and byte 5 is zero.
    // If the node wrote the word as a whole, byte 4 would be lost here.
    EXPECT_EQ((record(1) >> 32) & 0xFFFF, 1u) << "byte 4 kept, chain flag cleared";

    auto integer = modeltest::withDefaults<IntegerValueAtom>(IntegerValueAtomClass::getInstance());
    auto type = modeltest::withDefaults<IntegerValueTypeBase>(IntegerValueTypeClass::getInstance());
    type->doSetMin(-10);
    type->doSetMax(10);
    IntegerValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(integer.get(), type.get());
    // A negative value checks that the record keeps the sign when it is read back as an int32.
    integer->IntegerValueAtomBase::doSetValue(-7);
    withRecord(integer.get(), 2);
    auto* discrete = adopt<IntegerValueAtomNode>(integer.get());
    discrete->processf(&context);
    EXPECT_EQ(int32_t(uint32_t(record(2))), -7) << "int32 at 0";
}

TEST_F(ValueAtomNodeProcessing, AMappingsAmountIsAddedAndTheSumClampedToTheRange) {
    SourceNode source;
    auto atom = decimalAtom(0.0, 1.0, 0.8, false);
    auto* node = adopt<DecimalValueAtomNode>(atom.get());
    node->processf(&context);
    node->addChildNode(0, mappingFrom(source, -0.5), 0);
    struct Case {
        float source, value;
    };
    // 0.8 - 0.5 * 1 = 0.3; 0.8 + 0.5 = 1.3 is clamped to 1; and a source of 0 leaves 0.8. The
    // middle case shows that the clamp applies to the sum, not to the amount.
    for (Case const c : {Case{1.0f, 0.3f}, Case{-1.0f, 1.0f}, Case{0.0f, 0.8f}}) {
        source.constant(c.source);
        context.incrementIteration();
        node->processf(&context);
        EXPECT_NEAR(out(node), c.value, 1e-6) << c.source;
    }
    node->clearChildNodes(0);
}

TEST_F(ValueAtomNodeProcessing, AMappingsRelativeDelayHoldsTheSourceBack) {
    SourceNode source;
    auto mapping = modeltest::withDefaults<DeviceModulationMapping>(DeviceModulationMappingClass::getInstance());
    std::unique_ptr<EngineObjectNode> made;
    // The node is made inside change(), so it is linked to its model and the later property
    // changes reach it as messages.
    change([&] { made.reset(mapping->createEngineObjectNode()); });
    auto* mappingNode = static_cast<DeviceModulationMappingNode*>(made.get());
    mappingNode->setParentProcessable(&source);
    source.ramp(0.0f, 1.0f, 64);
    EXPECT_EQ(mappingNode->getSourceBuffer(&context), source.out.getBuffer()) << "no delay: the source's own buffer";

    change([&] { mapping->doSetRelativeDelay(64); });
    EXPECT_EQ(mappingNode->getRelativeDelay(), 64);
    std::vector<float> delayed;
    for (int chunk = 0; chunk < 2; ++chunk) {
        // The source counts on over the blocks, 0 to 63 and then 64 to 127, so each delayed sample
        // shows by its value when it was written.
        source.ramp(float(64 * chunk), 1.0f, 64);
        // The delayed copy is made once per iteration. Without a new iteration the second block
        // would be given the first block's buffer again, and the second read below relies on this
        // same rule.
        context.incrementIteration();
        engine::AudioBuffer const* buffer = mappingNode->getSourceBuffer(&context);
        ASSERT_NE(buffer, nullptr);
        EXPECT_NE(buffer, source.out.getBuffer());
        EXPECT_EQ(buffer, mappingNode->getSourceBuffer(&context)) << "once per iteration";
        float samples[64];
        // Copied out at once, because the mapping may fill the same buffer anew in the next block.
        buffer->toChannelArrayMono(samples, 64);
        delayed.insert(delayed.end(), samples, samples + 64);
    }
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(delayed[size_t(i)], 0.0f) << i;
        EXPECT_EQ(delayed[size_t(64 + i)], float(i)) << "64 samples later";
    }
    // Changing the polyphony flag connects the source again at the next read; the delay goes on.
    change([&] { mapping->doSetIsPolyphonic(true); });
    source.ramp(128.0f, 1.0f, 64);
    context.incrementIteration();
    float samples[64];
    mappingNode->getSourceBuffer(&context)->toChannelArrayMono(samples, 64);
    // The third block holds 128 to 191, and 64 samples earlier the source was at 64. A delay line
    // emptied by the polyphony change would give 0 here.
    EXPECT_EQ(samples[0], 64.0f);
    change([&] { mapping->doSetRelativeDelay(0); });
    // With the delay back at 0 the mapping hands out the source's own buffer again, already in the
    // same iteration.
    EXPECT_EQ(mappingNode->getSourceBuffer(&context), source.out.getBuffer());
    made.reset();
    idle();
}

// --- a mapping's polyphony, the voice mask and the stepped values' delayed modulation ---

namespace {

enum class Stepped { Integer, Indexed, Boolean };

char const* nameOf(Stepped kind) {
    switch (kind) {
    case Stepped::Integer:
        return "integer";
    case Stepped::Indexed:
        return "indexed";
    case Stepped::Boolean:
        return "boolean";
    }
    return "?";
}

class ValueNodeVoices : public ValueAtomNodeProcessing {
protected:
    // The types in kept go after the nodes that were built on them; the base then clears the rest.
    void TearDown() override {
        nodes.clear();
        kept.clear();
        ValueAtomNodeProcessing::TearDown();
    }
    // An integer of 0..9 at 4, an indexed value over the items 100..109 at item 104 (position 4), or a
    // boolean that is off.
    SmartPtr<ValueAtom> steppedAtom(Stepped kind) {
        if (kind == Stepped::Boolean) {
            auto atom = modeltest::withDefaults<BooleanValueAtom>(BooleanValueAtomClass::getInstance());
            return SmartPtr<ValueAtom>(atom.get());
        }
        if (kind == Stepped::Integer) {
            auto atom = modeltest::withDefaults<IntegerValueAtom>(IntegerValueAtomClass::getInstance());
            auto type = modeltest::withDefaults<IntegerValueTypeBase>(IntegerValueTypeClass::getInstance());
            type->doSetMin(0);
            type->doSetMax(9);
            ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
            atom->IntegerValueAtomBase::doSetValue(4);
            kept.emplace_back(type.get());
            return SmartPtr<ValueAtom>(atom.get());
        }
        auto type = modeltest::withDefaults<IndexedValueTypeBase>(IndexedValueTypeClass::getInstance());
        for (int32_t i = 0; i < 10; ++i) {
            auto item = modeltest::withDefaults<IndexedValueItemBase>(IndexedValueItemClass::getInstance());
            item->doSetId(100 + i);
            // Adding at the current count appends, so the position in the list equals the id minus
            // 100.
            type->doAddItem(item.get(), type->getItemCount());
        }
        auto atom = modeltest::withDefaults<IndexedValueAtom>(IndexedValueAtomClass::getInstance());
        ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
        // The model's value is an item's id, while the node works with and puts out the position.
        // Modulating 104 by 2 therefore gives an event of 6 and not 106.
        atom->IndexedValueAtomBase::doSetValue(104);
        kept.emplace_back(type.get());
        return SmartPtr<ValueAtom>(atom.get());
    }
    // The casts are unchecked, so the kind has to be the one the atom was made with.
    ValueAtomNode* steppedNode(Stepped kind, ValueAtom* atom) {
        switch (kind) {
        case Stepped::Integer:
            return adopt<IntegerValueAtomNode>(static_cast<IntegerValueAtom*>(atom));
        case Stepped::Indexed:
            return adopt<IndexedValueAtomNode>(static_cast<IndexedValueAtom*>(atom));
        case Stepped::Boolean:
            return adopt<BooleanValueAtomNode>(static_cast<BooleanValueAtom*>(atom));
        }
        return nullptr;
    }
    // Events of the node's outport of this chunk, without the carried-over one at INT32_MIN.
    static std::vector<std::pair<int, int>> chunkEvents(Stepped kind, engine::Outport* port) {
        auto events = kind == Stepped::Boolean ? eventsOf<engine::BoolEvent>(port) : eventsOf<engine::IntEvent>(port);
        std::erase_if(events, [](auto const& event) { return event.first == INT32_MIN; });
        return events;
    }
    // One processor per voice, as the atom's creator makes them.
    static void giveVoices(AbstractAtomNode* node, Atom const* atom, unsigned voices) {
        // The voice count is set before the processors are replaced, and both use the same number,
        // so there is one processor for each voice. The node takes the array over.
        node->setNumVoices(int(voices));
        std::unique_ptr<engine::ProcessorSpecification> spec(atom->createProcessorSpecification(nullptr));
        auto* array = new AtomProcessorArray;
        for (unsigned v = 0; v < voices; ++v)
            array->processors.push_back(atom->createProcessor(*spec, v, voices));
        node->replaceProcessors(array);
    }
    // ValueAtomNode is not the class that processf is called on here, so the node is cast back
    // first. Integer and indexed nodes share one base class for it; booleans have their own.
    void processStepped(Stepped kind, ValueAtomNode* node) {
        if (kind == Stepped::Boolean)
            static_cast<BooleanValueAtomNode*>(node)->processf(&context);
        else
            static_cast<AbstractIntegerValueAtomNode*>(node)->processf(&context);
    }
    // For decimal nodes only, whose voice ports are audio ports; the ports of stepped nodes hold
    // events, and this cast would be wrong for them.
    static float voiceValue(ValueAtomNode* node, unsigned voice) {
        return static_cast<engine::AudioOutport*>(node->getVoiceOutport(0, voice))->getBuffer()->data()[0];
    }

    std::vector<SmartPtr<pindra::core::ModelObject>> kept;
};

} // namespace

// Follows a change of the mapping's polyphony from the model through the node manager to the value
// node, for three kinds of atom. The nodes are made by the manager and not by adopt(), since only
// then does a model change reach them.
TEST_F(ValueNodeVoices, AMappingsPolyphonyReachesItsValueNodeThroughTheNodeManager) {
    VoicedSourceNode poly;
    poly.constants({0.5f, 1.0f, 2.0f});
    struct Case {
        char const* what;
        std::function<SmartPtr<ValueAtom>()> make;
    } const kinds[] = {
        {"decimal", [&] { return SmartPtr<ValueAtom>(decimalAtom(0.0, 10.0, 4.0, false).get()); }},
        {"integer", [&] { return steppedAtom(Stepped::Integer); }},
        {"boolean", [&] { return steppedAtom(Stepped::Boolean); }},
    };
    for (Case const& kind : kinds) {
        SCOPED_TRACE(kind.what);
        SmartPtr<ValueAtom> atom = kind.make();
        std::unique_ptr<EngineObjectNode> made(atom->createEngineObjectNodeHierarchy());
        auto* node = dynamic_cast<ValueAtomNode*>(made.get());
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->getNumVoices(), 1);
        auto mapping = modeltest::withDefaults<DeviceModulationMapping>(DeviceModulationMappingClass::getInstance());
        change([&] { atom->doAddModulationMapping(mapping.get(), 0); });
        auto* mappingNode = dynamic_cast<DeviceModulationMappingNode*>(mapping->getNode());
        ASSERT_NE(mappingNode, nullptr);
        // Only the link to the source is made by hand; the link to the value node came with
        // doAddModulationMapping, as the next check shows.
        mappingNode->setParentProcessable(&poly);
        EXPECT_EQ(mappingNode->getTarget(), node);
        EXPECT_EQ(node->getFlags() & (ValueAtomNode::HAS_MODULATION | ValueAtomNode::HAS_POLYPHONIC_MODULATION),
                  ValueAtomNode::HAS_MODULATION);
        // One voice: the polyphonic mapping sets bit 4 and the node is marked as forced polyphonic; three
        // voices clear the mark and run the voices while the mapping is polyphonic.
        struct Step {
            int voices;
            bool polyphonic;
            bool runsVoices;
        } const steps[] = {{1, true, false}, {1, false, false}, {3, true, true}, {3, false, false}};
        for (Step const& step : steps) {
            SCOPED_TRACE(std::to_string(step.voices) + (step.polyphonic ? " polyphonic" : " mono"));
            if (step.voices != node->getNumVoices())
                giveVoices(node, static_cast<Atom const*>(atom.get()), unsigned(step.voices));
            change([&] { mapping->doSetIsPolyphonic(step.polyphonic); });
            EXPECT_EQ(node->hasPolyphonicModulation(), step.polyphonic);
            // The mark follows the number of voices alone; switching the mapping between mono and
            // polyphonic does not change it.
            EXPECT_EQ((node->getAtomFlags() & AbstractAtomNode::FORCED_POLYPHONIC) != 0, step.voices == 1);
            EXPECT_EQ(node->runsVoiceProcessors(), step.runsVoices);
            EXPECT_TRUE(node->hasModulation());
        }
        // A mapping the node gave up tells it nothing more.
        change([&] { atom->doClearModulationMappings(); });
        EXPECT_EQ(mappingNode->getTarget(), nullptr);
        // The mapping still exists in the model and its flag does change, but it has no target any
        // more, so the value node's flags must stay clear.
        change([&] { mapping->doSetIsPolyphonic(true); });
        EXPECT_FALSE(node->hasPolyphonicModulation());
        EXPECT_FALSE(node->hasModulation());
        // The mapping's node is owned by the node manager's side and not by this test, so the last
        // reference is dropped inside a change, and the value node is destroyed after that.
        change([&] { mapping = nullptr; });
        idle();
        made.reset();
        idle();
    }
}

TEST_F(ValueNodeVoices, ADecimalsPolyphonyChangedByItsMappingRunsTheVoices) {
    VoicedSourceNode poly;
    poly.constants({0.5f, 1.0f, 2.0f});
    auto atom = decimalAtom(0.0, 10.0, 4.0, false);
    std::unique_ptr<EngineObjectNode> made(atom->createEngineObjectNodeHierarchy());
    auto* node = static_cast<DecimalValueAtomNode*>(made.get());
    node->setParentProcessable(&parent);
    giveVoices(node, atom.get(), 3);
    auto mapping = modeltest::withDefaults<DeviceModulationMapping>(DeviceModulationMappingClass::getInstance());
    mapping->DeviceModulationMappingBase::doSetAmount(2.0);
    change([&] { atom->doAddModulationMapping(mapping.get(), 0); });
    mapping->getNode()->setParentProcessable(&poly);
    // The mapping reads voice 0's port, which holds 0.5, so the result is 4 + 2 * 0.5 = 5.
    node->processf(&context);
    // Not polyphonic: the node adds the source's outport 0, and every voice reads the node's output.
    EXPECT_EQ(out(node), 5.0f);
    for (unsigned v = 0; v < 3; ++v)
        EXPECT_EQ(node->getVoiceOutport(0, v), node->getOutport(0)) << v;
    // Now each voice reads its own port: 4 + 2 * 0.5 = 5, 4 + 2 * 1 = 6 and 4 + 2 * 2 = 8. Nothing
    // else was changed, so the message from the mapping has to be enough to start the voices.
    change([&] { mapping->doSetIsPolyphonic(true); });
    node->processf(&context);
    struct Case {
        unsigned voice;
        float value;
    } const cases[] = {{0, 5.0f}, {1, 6.0f}, {2, 8.0f}};
    for (Case const& c : cases)
        EXPECT_EQ(voiceValue(node, c.voice), c.value) << c.voice;
    change([&] { mapping->doSetIsPolyphonic(false); });
    node->processf(&context);
    for (unsigned v = 0; v < 3; ++v)
        EXPECT_EQ(node->getVoiceOutport(0, v), node->getOutport(0)) << v;
    // The node gives the mapping up before the last reference to it goes, both in one change, so
    // the value node is not left with a child that is gone.
    change([&] {
        atom->doClearModulationMappings();
        mapping = nullptr;
    });
    idle();
    made.reset();
    idle();
}

TEST_F(ValueNodeVoices, VoicesTheMaskHoldsAsleepAreNotProcessedAndKeepTheirValues) {
    auto atom = decimalAtom(0.0, 10.0, 4.0, false);
    auto* node = adopt<DecimalValueAtomNode>(atom.get());
    giveVoices(node, atom.get(), 3);
    VoicedSourceNode poly;
    node->addChildNode(0, mappingFrom(poly, 1.0, true), 0);
    GenericModuleNodeVoiceMask mask{nullptr, 3};
    node->setVoiceMaskPointer(&mask);
    // The first block runs with all voices awake, which gives each voice a value of its own before
    // the mask begins to hold some back.
    for (int v = 0; v < 3; ++v)
        mask.setSleepState(v, SleepState::Awake);
    poly.constants({1.0f, 2.0f, 3.0f});
    node->processf(&context);
    // Then the source moves every voice, while the mask lets only some of them run.
    struct Case {
        char const* what;
        std::array<SleepState, 3> states;
        std::array<float, 3> source;
        std::array<float, 3> voices;
        float displayed;
    } const cases[] = {
        {"all awake", {SleepState::Awake, SleepState::Awake, SleepState::Awake}, {2, 3, 4}, {6, 7, 8}, 7},
        {"voice 1 asleep", {SleepState::Awake, SleepState::Sleeping, SleepState::Releasing}, {1, 1, 1}, {5, 7, 5}, 5},
        {"all asleep", {SleepState::Sleeping, SleepState::Sleeping, SleepState::Sleeping}, {0, 0, 0}, {5, 7, 5}, 4},
        {"voice 1 again", {SleepState::Sleeping, SleepState::Awake, SleepState::Sleeping}, {0, 2, 0}, {5, 6, 5}, 6},
    };
    for (Case const& c : cases) {
        for (int v = 0; v < 3; ++v)
            mask.setSleepState(v, c.states[size_t(v)]);
        poly.constants(c.source);
        node->processf(&context);
        for (unsigned v = 0; v < 3; ++v)
            EXPECT_EQ(voiceValue(node, v), c.voices[v]) << c.what << ", voice " << v;
        EXPECT_EQ(node->getDisplayedValue(), c.displayed) << c.what;
    }
    // The mask and the source are locals of this test while the node lives until TearDown, so both
    // links are cut here.
    node->setVoiceMaskPointer(nullptr);
    node->clearChildNodes(0);
}

// Checks that a mapping's delay moves the event to the right sample, so a step delayed by 16
// arrives at sample 16 and not at the start of the block. A delay of 70 is longer than the block
// of 64, and the step would come at sample 6 of the next one.
TEST_F(ValueNodeVoices, SteppedValuesReadTheirMappingsWithTheMappingsDelay) {
    using Events = std::vector<std::pair<int, int>>;
    struct Case {
        Stepped kind;
        int delay;
        float level;   // the source's step, from 0 at the chunk before
        Events events; // the output's events of the chunk the step comes in
    } const cases[] = {
        {Stepped::Integer, 0, 2.0f, {{0, 6}}}, {Stepped::Integer, 16, 2.0f, {{16, 6}}},
        {Stepped::Indexed, 0, 2.0f, {{0, 6}}}, {Stepped::Indexed, 16, 2.0f, {{16, 6}}},
        {Stepped::Boolean, 0, 1.0f, {{0, 1}}}, {Stepped::Boolean, 16, 1.0f, {{16, 1}}},
        {Stepped::Integer, 70, 2.0f, {}}, // later than the chunk: not yet
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + " delayed " + std::to_string(c.delay));
        SmartPtr<ValueAtom> atom = steppedAtom(c.kind);
        ValueAtomNode* node = steppedNode(c.kind, atom.get());
        SourceNode source;
        auto mapping = modeltest::withDefaults<DeviceModulationMapping>(DeviceModulationMappingClass::getInstance());
        mapping->DeviceModulationMappingBase::doSetAmount(1.0);
        std::unique_ptr<EngineObjectNode> made;
        change([&] { made.reset(mapping->createEngineObjectNode()); });
        if (c.delay > 0)
            change([&] { mapping->doSetRelativeDelay(c.delay); });
        made->setParentProcessable(&source);
        node->addChildNode(0, made.get(), 0);
        // The first block plays a level of 0, which fills the delay with known samples and gets a
        // node's first output out of the way. Only the second block, with the step, is looked at.
        for (float level : {0.0f, c.level}) {
            source.constant(level);
            // A new iteration for each block, so that the mapping reads the source again and its
            // delay moves on by one block.
            context.incrementIteration();
            processStepped(c.kind, node);
        }
        EXPECT_EQ(chunkEvents(c.kind, node->getOutport(0)), c.events);
        // The mapping node belongs to this pass of the loop, while the value node stays in the
        // fixture, so it is taken out of the value node before it is destroyed.
        node->clearChildNodes(0);
        made.reset();
        idle();
    }
}

// How a decimal parameter's automation lane chain combines its three sequencers (absolute, additive,
// multiplicative), clamps to the parameter's range, returns to the unmodulated value when clip
// modulation stops, delays its stream by the parameter's processing delay and sleeps when nothing moves;
// the discrete chains deliver their steps (an integer's only while automation drives it), a time
// signature only when it changes; the time-signature atom sends its whole signature to its node on every
// change.
#include "model-gen/mavro_core/BoolAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/BoolValueEventClass.h"
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/DecimalValueTypeBase.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/IntegerAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/IntegerValueAtomClass.h"
#include "model-gen/mavro_core/IntegerValueEventClass.h"
#include "model-gen/mavro_core/IntegerValueTypeBase.h"
#include "model-gen/mavro_core/IntegerValueTypeClass.h"
#include "model-gen/mavro_core/TimeSignatureEventClass.h"
#include "model-gen/mavro_core/TimeSignatureTimelineClass.h"
#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/mavro_core/ValueOriginMode.h"
#include "model-gen/mavro_core/Vst2PluginDeviceParameterAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SequencerTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtom.h"
#include "src/main/model-cpp/atoms/values/IntegerValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtom.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomNode.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtomProcessor.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtom.h"
#include "src/main/model-cpp/atoms/values/TimeSignatureValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"
#include "src/main/model-cpp/device/Vst2PluginDeviceParameterAtom.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/sequencer/BoolAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/DiscreteAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/EnumAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/sequencer/TimeSignatureAutomationEventSequencerProcessor.h"
#include "src/main/model-cpp/timeline/BoolAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/BoolValueEvent.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/IntegerAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/IntegerValueEvent.h"
#include "src/main/model-cpp/timeline/TimeSignatureEvent.h"
#include "src/main/model-cpp/timeline/TimeSignatureTimeline.h"
#include "src/main/model-cpp/track/MidiParameterContainerNode.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using engine::ClipEvent;
using mvr::core::DecimalValueAtomNode;
using mvr::core::EventNode;
using mvr::core::EventTimelineNode;
using Chain = mvr::core::FloatAutomationLaneSequencerChain<DecimalValueAtomNode>;
using Record = engine::InterpolatedAutomationEvent<float>;
using namespace sequencertest;

// These values index the chain's command lists and interpolators. run() clears lists 0 to 2 in a
// plain loop, so the three constants have to stay 0, 1 and 2.
constexpr unsigned ABSOLUTE = 0;
constexpr unsigned ADDITIVE = 1;
constexpr unsigned MULTIPLICATIVE = 2;

// Holds one decimal parameter with its node, and a chain whose arrangement timeline is set but not
// started. Tests either drive this chain through start(), stop() and run(), or build their own
// chain and borrow timelines.front() as its arrangement timeline. Everything a start command
// points at is owned by the vectors below, so it stays alive until TearDown even when the chain is
// a local of the test.
class AutomationLaneChainTest : public componenttest::NodeChangeFixture {
protected:
    // The order counts: the range and origin go into the type, the type into the atom and the
    // value 100 into the atom before the node is built from it. The tests rely on that node, and
    // on others they build from the same atom, starting at 100.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        type =
            modeltest::withDefaults<mvr::core::DecimalValueTypeBase>(mvr::core::DecimalValueTypeClass::getInstance());
        type->doSetMin(20);
        type->doSetMax(220);
        // With the origin at the centre, the anchor of multiplicative modulation is (20 + 220) / 2
        // = 120. A factor of 0.5 therefore takes the own value 100 to 120 + (100 - 120) × 0.5 =
        // 110, upwards and not down to 50.
        type->doSetValueOrigin(mvr::core::ValueOriginMode::CENTER);
        atom = modeltest::withDefaults<mvr::core::DecimalValueAtom>(mvr::core::DecimalValueAtomClass::getInstance());
        mvr::core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(),
                                                                                                  type.get());
        atom->doSetValue(100);
        node = std::make_unique<DecimalValueAtomNode>(atom.get());
        // This is the first timeline made, which is why tests find it as timelines.front(). Its
        // point's 0.5 lies outside the range 20 to 220, but no test starts a sequencer on it, so
        // the parameter stays at its own 100 until a start command names another timeline.
        chain.setArrangementAutomationTimeline(timelineWith(0.5).get());
    }
    // The timeline nodes go before the models they were created from, and the atom's node goes
    // before the base fixture shuts down. The chain member was given a raw pointer to the first
    // timeline and outlives this method, so it must not be processed any more afterwards.
    void TearDown() override {
        timelines.clear();
        models.clear();
        node.reset();
        NodeChangeFixture::TearDown();
    }

    // A timeline with one point of this value at beat 0.
    std::unique_ptr<EventTimelineNode> const& timelineWith(double value) {
        models.push_back(
            make<mvr::core::FloatAutomationEventTimeline>(mvr::core::FloatAutomationEventTimelineClass::getInstance()));
        // A reference into the vector: it holds until the next push_back, so it must not be kept
        // beyond this call.
        auto& model = models.back();
        // The node is created while the timeline is still empty. The point added below therefore
        // has to reach the node as a model change, which is why it is added inside change().
        timelines.emplace_back(static_cast<EventTimelineNode*>(model->createEngineObjectNodeHierarchy()));
        change([&] {
            // The fixture keeps its own reference to each point in this vector, next to the one to
            // its timeline model.
            points.push_back(make<mvr::core::DecimalValueEvent>(mvr::core::DecimalValueEventClass::getInstance()));
            points.back()->doSetValue(value);
            model->doAddEvent(points.back().get(), 0);
        });
        // The result refers to an element of the vector, and a later call may move the elements.
        // Callers take the raw pointer out at once and don't hold on to the reference; the node
        // itself doesn't move.
        return timelines.back();
    }
    // A start of this sequencer of the chain on a timeline with one point of this value.
    void startOn(mvr::core::AutomationLaneSequencerChainBase& target, unsigned sequencer, double value) {
        // This only queues the command, at time 0 of the chunk; nothing plays until the target's
        // next processTimeline. Whoever calls that directly must clear the list before a further
        // chunk, or the same start is seen again.
        ClipEvent event = command(ClipEvent::START_CLIP, 0);
        event.node = static_cast<mvr::core::EngineObjectNode*>(timelineWith(value).get());
        target.getCommands(sequencer)->addEvent(event);
    }
    void start(unsigned sequencer, double value) { startOn(chain, sequencer, value); }
    void stop(unsigned sequencer) { chain.getCommands(sequencer)->addEvent(command(ClipEvent::STOP_CLIP, 0)); }
    // Plays one chunk at this beat time and then empties the three command lists, so that a start
    // or stop queued by start() or stop() acts in one chunk and isn't repeated by the next run().
    void run(int64_t start = 0) {
        chain.processTimeline(clock.at(start), node.get());
        for (unsigned i = 0; i < 3; ++i)
            chain.getCommands(i)->clear();
    }

    SmartPtr<mvr::core::DecimalValueTypeBase> type;
    SmartPtr<mvr::core::DecimalValueAtom> atom;
    std::unique_ptr<DecimalValueAtomNode> node;
    // Models, points and nodes are kept in three parallel vectors, and each call of timelineWith
    // adds one entry to each of them.
    std::vector<SmartPtr<mvr::core::FloatAutomationEventTimeline>> models;
    std::vector<SmartPtr<mvr::core::DecimalValueEvent>> points;
    std::vector<std::unique_ptr<EventTimelineNode>> timelines;
    // Tests that need a chain without history build a local one; the tests that define a local
    // variable called chain hide this member.
    Chain chain;
    ChunkClock clock;
};

} // namespace

// Runs the same modulation through the decimal, plug-in and MIDI chains to show that the order of
// the steps is fixed: add a share of the range, scale the distance to the anchor, clamp. For the
// decimal value, 0.25 and 0.5 give 100 + 0.25 × 200 = 150, then 120 + 30 × 0.5 = 135; scaling
// first would give 110 + 50 = 160.
TEST_F(AutomationLaneChainTest, ClipModulationCombinesWithTheParameterValue) {
    using PluginChain = mvr::core::FloatAutomationLaneSequencerChain<mvr::core::PluginDeviceParameterAtomNode>;
    auto parameter = modeltest::withDefaults<mvr::core::Vst2PluginDeviceParameterAtom>(
        mvr::core::Vst2PluginDeviceParameterAtomClass::getInstance());
    // The flags add and scale say whether the sequencer is started at all, and where one is false
    // its number is a filler. That matters for the factor: a multiplicative lane really playing 0
    // would pull the value onto the anchor, whereas one that isn't started leaves it alone.
    struct Case {
        char const* name;
        bool add;
        double additive;
        bool scale;
        double multiplicative;
        float decimal;
        float plugin;
        float midi;
    };
    // The decimal value: range [20, 220], anchor at the centre 120, own value 100. The plug-in parameter
    // (normalised): own value 0.5. The MIDI pitch bend: range [-1, 1], anchor 0, own value 0.
    std::vector<Case> const cases = {
        {"additive 0.25 adds a quarter of the range", true, 0.25, false, 0, 150.0f, 0.75f, 0.5f},
        {"multiplicative 0.5 halves the distance to the anchor", false, 0, true, 0.5, 110.0f, 0.25f, 0.0f},
        {"both: added first, then scaled", true, 0.25, true, 0.5, 135.0f, 0.375f, 0.25f},
        {"the result stays in the range", true, 1.0, false, 0, 220.0f, 1.0f, 1.0f},
        {"and below it", true, -1.0, false, 0, 20.0f, 0.0f, -1.0f},
    };
    for (Case const& c : cases) {
        // Takes the common base class so that one lambda can queue the case's commands on all
        // three kinds of chain. Each startOn makes a new timeline, so no two chains share a
        // modulation source.
        auto modulate = [&](mvr::core::AutomationLaneSequencerChainBase& target) {
            target.setArrangementAutomationTimeline(timelines.front().get());
            if (c.add)
                startOn(target, ADDITIVE, c.additive);
            if (c.scale)
                startOn(target, MULTIPLICATIVE, c.multiplicative);
        };
        // Every case gets a new chain, but the decimal node is the fixture's and is used again.
        // That works because clip modulation leaves its current value at 100, as checked at the
        // end of this block.
        Chain fresh;
        modulate(fresh);
        fresh.processTimeline(clock.at(0), node.get());
        // The chunk may hold more than one record, so the last one is taken as the combined
        // result. The count is asserted first because the index is count - 1, which would wrap
        // around for an empty output.
        ASSERT_GE(fresh.getOutput().getCount(), 1u) << c.name;
        EXPECT_FLOAT_EQ(fresh.getOutput().getEvent(fresh.getOutput().getCount() - 1)->value, c.decimal) << c.name;
        EXPECT_FLOAT_EQ(node->getModulatedValue(), c.decimal) << c.name;
        EXPECT_TRUE(node->isModulated()) << c.name;
        // Clip modulation changes the modulated value only: the parameter keeps its own.
        EXPECT_FLOAT_EQ(node->getCurrentValue(), 100.0f) << c.name;

        // The normalised range is [0, 1] and the anchor 0, so the combined case gives (0.5 + 0.25)
        // × 0.5 = 0.375, and the two clamped cases end at 1 and 0.
        mvr::core::PluginDeviceParameterAtomNode plugin(parameter.get());
        plugin.setCurrentValue(0.5f);
        // The node acts as a factory for the chain type that fits it. The caller owns the result,
        // hence the unique_ptr.
        std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> made(plugin.createCompatibleSequencerChain());
        ASSERT_NE(dynamic_cast<PluginChain*>(made.get()), nullptr) << c.name;
        EXPECT_EQ(made->getKind(), mvr::core::AutomationLaneSequencerChainBase::FLOAT_PLUGIN_PARAMETER);
        modulate(*made);
        made->processTimeline(clock.at(0), &plugin);
        EXPECT_FLOAT_EQ(plugin.getModulatedValue(), c.plugin) << c.name;
        EXPECT_FLOAT_EQ(plugin.getCurrentValue(), 0.5f) << c.name;
        // The node plays the combined stream.
        plugin.processf(clock.at(0));
        EXPECT_FLOAT_EQ(plugin.getOutput()->data()[0], c.plugin) << c.name;

        // Built without an atom, this node has the range [-1, 1], which is twice as wide as the
        // plug-in's. The additive 0.25 therefore moves it by 0.5, and the factor 0.5 then gives
        // 0.25.
        mvr::core::MidiParameterAtomNode midi(nullptr);
        std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> midiChain(midi.createCompatibleSequencerChain());
        EXPECT_EQ(midiChain->getKind(), mvr::core::AutomationLaneSequencerChainBase::FLOAT_MIDI_PARAMETER);
        modulate(*midiChain);
        midiChain->processTimeline(clock.at(0), &midi);
        EXPECT_FLOAT_EQ(midi.getModulatedValue(), c.midi) << c.name;
        EXPECT_FLOAT_EQ(midi.getCurrentValue(), 0.0f) << c.name;
    }
}

// A control change on channel 4 (index 3), controller 7, in a MIDI parameter container: its absolute
// automation reaches the container as the control change of its MIDI value, once per change of that
// value, and never without a chain.
TEST_F(AutomationLaneChainTest, AMidiParameterSendsItsPlayedValueOncePerMidiValue) {
    using mvr::core::MidiParameterAtom;
    using mvr::core::MidiParameterAtomNode;
    // Declared before the chain further down, the container is destroyed after it. The order of
    // the container's calls matters too: it is initialised first, and takes the child once that
    // child knows its message type.
    mvr::core::MidiParameterContainerNode container(nullptr);
    container.init();
    container.afterInit();
    auto* midi = new MidiParameterAtomNode(nullptr);
    struct Setting {
        unsigned int message;
        int32_t value;
    };
    // These messages make the node a control change before it joins the container. The channel is
    // an index from 0, so 3 gives the status byte 0xB3, and the type parameter 7 becomes the
    // second byte of the message.
    for (Setting setting :
         {Setting{MidiParameterAtom::SET_MIDI_VALUE_TYPE, MidiParameterAtomNode::CHANNEL_CONTROLLER},
          Setting{MidiParameterAtom::SET_MIDI_CHANNEL, 3}, Setting{MidiParameterAtom::SET_TYPE_PARAMETER, 7}}) {
        std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithInt(setting.value));
        midi->onMessage(setting.message, arguments.get());
    }
    container.addChildNode(mvr::core::MidiParameterContainerNode::PARAMETERS, midi, 0);
    EXPECT_EQ(midi->getContainer(), &container);
    // Processes the container for one chunk and returns what that chunk put on its event outport.
    // Each call counts as a chunk, so the calls below use rising positions. A message is packed
    // with the status in the lowest byte, then the controller, then the value, so B3 07 1F reads
    // as 0x1F07B3.
    auto sent = [&](int64_t at) {
        container.processf(clock.at(at));
        std::vector<int32_t> messages;
        auto const* out = static_cast<engine::EventOutport*>(container.getOutport(0));
        for (unsigned i = 0; i < out->getNumEvents(); ++i)
            messages.push_back(out->getEventAt<engine::NoteEvent>(i)->midi);
        return messages;
    };
    // A value set by hand with no chain attached must stay silent, even though it differs from the
    // initial one.
    midi->setCurrentValue(0.5f);
    EXPECT_TRUE(sent(0).empty());

    std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> midiChain(midi->createCompatibleSequencerChain());
    // The chain is attached before it is processed, because the container sends the value for a
    // node only while a chain is attached to it.
    midi->attachSequencerChain(midiChain.get());
    midiChain->setArrangementAutomationTimeline(timelines.front().get());
    startOn(*midiChain, ABSOLUTE, 0.25);
    // The chain runs first and sets the node's value; the container's processf afterwards turns
    // that value into a message. In the opposite order the message would come a chunk late.
    midiChain->processTimeline(clock.at(0), midi);
    EXPECT_FLOAT_EQ(midi->getCurrentValue(), 0.25f);
    // 0.25 × 127 is 31: B3 07 1F.
    EXPECT_EQ(sent(0), std::vector<int32_t>{0xB3 | (0x07 << 8) | (0x1F << 16)});
    // The automation still holds 0.25, so a further chunk has nothing new to say.
    EXPECT_TRUE(sent(QUARTER).empty());
    // 0.2505 × 127 is 31 as well: the same MIDI value, nothing sent.
    midi->setCurrentValue(0.2505f);
    EXPECT_TRUE(sent(2 * QUARTER).empty());
    // The top of the range gives 1.0 × 127 = 127, or 0x7F, the largest value a MIDI data byte can
    // carry.
    midi->setCurrentValue(1.0f);
    EXPECT_EQ(sent(3 * QUARTER), std::vector<int32_t>{0xB3 | (0x07 << 8) | (0x7F << 16)});
    // The chain is destroyed at the end of the test before the container is, and the node lives in
    // the container. Detaching keeps the node from holding a pointer to a chain that is gone.
    midi->detachSequencerChain(midiChain.get());
}

// The nodes of MIDI and plug-in parameters do their work: their processor classes run nothing (the MIDI
// parameter's has no ports, the plug-in parameter's those listed), and the atoms, like every value atom, ask for none
// to be made.
TEST(ParameterAtomProcessors, RunNothing) {
    engine::test::TestEngine engine(64);
    mvr::core::MidiParameterAtom midi;
    mvr::core::Vst2PluginDeviceParameterAtom plugin;
    struct Case {
        mvr::core::Atom const* atom;
        char const* processor;
        unsigned ports; // of each direction, for one listed inport and one outport
    };
    for (Case c :
         {Case{&midi, "MidiParameterAtomProcessor", 0}, Case{&plugin, "PluginDeviceParameterAtomProcessor", 1}}) {
        SCOPED_TRACE(c.processor);
        // The atom still names a processor class although it asks for no processor. The rest of
        // the loop makes an instance by hand to see what that class would do.
        EXPECT_FALSE(c.atom->shouldCreateProcessors());
        engine::ProcessorCreator const creator = c.atom->getProcessorCreator();
        ASSERT_NE(nullptr, creator.getSingleton());
        EXPECT_NE(nullptr, std::strstr(creator.debugName(), c.processor));
        // Each port list names one port, number 0. A class that follows the specification thus
        // shows one port in each direction, and the MIDI class, which ignores the lists, shows
        // none.
        engine::ProcessorSpecification specification(creator, engine::portList(0), engine::portList(0), 0);
        std::unique_ptr<engine::Processor> processor(specification.createInstance(engine::ProcessorEnvironment()));
        EXPECT_EQ(c.ports, processor->numInports());
        EXPECT_EQ(c.ports, processor->numOutports());
        // Asking for port 0 is allowed even when there are no ports: the answer is then null, and
        // it must be non-null exactly when the class has a port.
        EXPECT_EQ(c.ports == 0, processor->getOutport(0) == nullptr);
        // An empty function is how a processor says that it has nothing to run.
        EXPECT_FALSE(processor->chooseProcessFunc(nullptr).hasFunction());
    }
}

namespace {

// A readout record in the application's shared memory, as a resolved helper gives it to an atom.
struct Readout {
    // Wires the chain of objects by hand: a helper object, a node for it that works on the local
    // bytes, the link from helper to node, and last the atom's reference to the helper. The tests
    // create the readout before the value node that is to write into it.
    explicit Readout(mvr::core::ValueAtom* atom) {
        object =
            SmartPtr<pindra::core::ModelObject>(mvr::core::EngineSharedMemoryHelperClass::getInstance()->allocate());
        object->afterAllocation();
        auto* helper = dynamic_cast<mvr::core::EngineSharedMemoryHelper*>(object.get());
        // The node receives the address of the array inside this struct, so a Readout must stay
        // where it was built.
        node = std::make_unique<mvr::core::EngineSharedMemoryHelperNode>(helper, bytes, sizeof bytes);
        mvr::core::EngineObject::assignNodeCreatedInPlace(helper, node.get());
        mvr::core::ValueAtomClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(
            atom, object.get());
    }
    // Reads the first bytes of the record as a T. Copying them avoids reading the byte array
    // through a pointer of another type, which C++ doesn't allow; T must be trivially copyable and
    // no larger than the 16 bytes.
    template <typename T>
    T as() const {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // Aligned for the largest format read, a double. The array is declared before the node that
    // uses it, so it is destroyed after that node.
    alignas(8) unsigned char bytes[16] = {};
    SmartPtr<pindra::core::ModelObject> object;
    std::unique_ptr<mvr::core::EngineSharedMemoryHelperNode> node;
};

} // namespace

TEST_F(AutomationLaneChainTest, TheReadoutShowsTheModulatedValueInTheParametersFormat) {
    // A decimal value shows a float, a plug-in parameter a double.
    {
        Readout readout(atom.get());
        // A second node on the same atom is needed because the fixture built its own node before
        // this readout existed.
        DecimalValueAtomNode shown(atom.get());
        Chain modulated;
        modulated.setArrangementAutomationTimeline(timelines.front().get());
        startOn(modulated, ADDITIVE, 0.25);
        modulated.processTimeline(clock.at(0), &shown);
        // The value is already in the record after the chain has run, before the node processes
        // its chunk. The same check after processf shows that the node doesn't overwrite it with
        // the own value 100.
        EXPECT_FLOAT_EQ(readout.as<float>(), 150.0f);
        shown.processf(clock.at(0));
        EXPECT_FLOAT_EQ(readout.as<float>(), 150.0f);
        // The byte at offset 5 says that automation plays.
        EXPECT_EQ(readout.bytes[5], 1);
        // The start command has to go first; otherwise the next chunk would see it again together
        // with the stop.
        modulated.getCommands(ADDITIVE)->clear();
        modulated.getCommands(ADDITIVE)->addEvent(command(ClipEvent::STOP_CLIP, 0));
        modulated.processTimeline(clock.at(QUARTER), &shown);
        shown.processf(clock.at(QUARTER));
        // The smoothed output heads back to the own value.
        EXPECT_LT(readout.as<float>(), 150.0f);
        // The flag drops at once, in the same chunk in which the value is still gliding back. The
        // two therefore don't change together.
        EXPECT_EQ(readout.bytes[5], 0);
    }
    auto parameter = modeltest::withDefaults<mvr::core::Vst2PluginDeviceParameterAtom>(
        mvr::core::Vst2PluginDeviceParameterAtomClass::getInstance());
    Readout readout(parameter.get());
    mvr::core::PluginDeviceParameterAtomNode plugin(parameter.get());
    plugin.setCurrentValue(0.5f);
    std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> made(plugin.createCompatibleSequencerChain());
    made->setArrangementAutomationTimeline(timelines.front().get());
    startOn(*made, ADDITIVE, 0.25);
    made->processTimeline(clock.at(0), &plugin);
    // 0.5 + 0.25 of a range of 1. A double fills bytes 0 to 7, so byte 5 belongs to the number in
    // this format and can't be checked as the automation flag as it was for the float.
    EXPECT_DOUBLE_EQ(readout.as<double>(), 0.75);
    plugin.processf(clock.at(0));
    EXPECT_DOUBLE_EQ(readout.as<double>(), 0.75);
}

// A stopped modulation lane must fall back to its neutral element, which differs between the two:
// 0 for adding and 1 for scaling. With these, 100 + 0 × 200 = 100 and 120 + (100 - 120) × 1 = 100,
// the own value. A factor that fell back to 0 would leave the parameter on the anchor, 120.
TEST_F(AutomationLaneChainTest, StoppingClipModulationReturnsToTheUnmodulatedValue) {
    start(ADDITIVE, 0.25);
    start(MULTIPLICATIVE, 0.5);
    run();
    EXPECT_FLOAT_EQ(node->getModulatedValue(), 135.0f);
    stop(ADDITIVE);
    stop(MULTIPLICATIVE);
    run(QUARTER);
    EXPECT_FLOAT_EQ(chain.getInterpolator(ADDITIVE).getValue(), 0.0f);
    EXPECT_FLOAT_EQ(chain.getInterpolator(MULTIPLICATIVE).getValue(), 1.0f);
    EXPECT_FLOAT_EQ(node->getModulatedValue(), 100.0f);
}

// Absolute automation replaces the parameter's own value, unlike clip modulation, which moves the
// modulated value beside it. The second half repeats this on a node under manual override, where
// the own value must stay.
TEST_F(AutomationLaneChainTest, AbsoluteAutomationSetsTheParameterUnlessHeld) {
    start(ABSOLUTE, 180.0);
    run();
    EXPECT_FLOAT_EQ(node->getCurrentValue(), 180.0f);
    EXPECT_FLOAT_EQ(chain.getLastValue(), 180.0f);

    // Held by the user: the parameter keeps its own value, clip modulation still moves the modulated one.
    DecimalValueAtomNode held(atom.get());
    // Automation is allowed on the node before the override is set, and the assertion after it
    // makes sure that the override took hold. Without that the test would only repeat the unheld
    // case.
    auto allow = std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true));
    held.onMessage(mvr::core::ValueAtom::SET_ALLOW_AUTOMATION, allow.get());
    held.setManualOverride(true);
    ASSERT_TRUE(held.getManualOverride());
    Chain heldChain;
    heldChain.setArrangementAutomationTimeline(timelines.front().get());
    for (auto [sequencer, value] : {std::pair{ABSOLUTE, 180.0}, std::pair{ADDITIVE, 0.25}}) {
        ClipEvent event = command(ClipEvent::START_CLIP, 0);
        event.node = static_cast<mvr::core::EngineObjectNode*>(timelineWith(value).get());
        heldChain.getCommands(sequencer)->addEvent(event);
    }
    heldChain.processTimeline(clock.at(0), &held);
    EXPECT_FLOAT_EQ(held.getCurrentValue(), 100.0f);
    // The held node still gets 180 + 0.25 × 200 = 230, clamped to 220. The absolute lane therefore
    // remains the base of the modulated value; starting from the own value 100 would have given
    // 150.
    EXPECT_FLOAT_EQ(held.getModulatedValue(), 220.0f);
    idle();
}

// A record moves by the delay in samples and comes out in whichever chunk it then falls into. With
// 64 samples to a chunk, that is chunk delay / 64 at sample delay % 64: 70 gives chunk 1, sample
// 6, and 200 gives chunk 3, sample 8. The cases 63 and 64 sit on either side of the boundary.
TEST_F(AutomationLaneChainTest, TheDelayShiftsRecordsIntoTheNextChunk) {
    struct Case {
        int32_t delay;
        int64_t chunk;
        int32_t sample;
    };
    // The start's jump is produced at sample 0 of chunk 0.
    for (Case c : {Case{0, 0, 0}, Case{10, 0, 10}, Case{63, 0, 63}, Case{64, 1, 0}, Case{70, 1, 6}, Case{200, 3, 8}}) {
        // A new chain for each delay, so that no record still waiting from the last case can turn
        // up. The node is shared and is already at 180 from the second case on, yet the jump must
        // still be sent.
        Chain delayed;
        delayed.setArrangementAutomationTimeline(timelines.front().get());
        delayed.setProcessingDelay(c.delay);
        ClipEvent event = command(ClipEvent::START_CLIP, 0);
        event.node = static_cast<mvr::core::EngineObjectNode*>(timelineWith(180.0).get());
        delayed.getCommands(ABSOLUTE)->addEvent(event);
        // -1 means not found. It also ends the search at the first hit, and as no case expects it,
        // a jump that never arrives fails the checks after the loop.
        int64_t found = -1;
        int32_t at = -1;
        // Five chunks are enough for the longest delay, which lands in chunk 3.
        for (int64_t chunk = 0; chunk < 5 && found < 0; ++chunk) {
            delayed.processTimeline(clock.at(chunk * QUARTER), node.get());
            // The start belongs to the first chunk alone. Left in the list, it would start the
            // sequencer again in every pass.
            delayed.getCommands(ABSOLUTE)->clear();
            auto const& out = delayed.getOutput();
            // The output may hold other records before the delayed one, so the search looks for
            // the value 180 reached without a ramp.
            for (unsigned i = 0; i < out.getCount(); ++i)
                if (out.getEvent(i)->value == 180.0f && out.getEvent(i)->rampLength == 0) {
                    found = chunk;
                    // A record's time counts in 1/256 of a sample; the shift leaves the whole
                    // sample.
                    at = out.getEvent(i)->time >> 8;
                    break;
                }
        }
        EXPECT_EQ(found, c.chunk) << c.delay;
        EXPECT_EQ(at, c.sample) << c.delay;
    }
}

// With the transport stopped and nothing queued, processing must leave no trace: no countdown, no
// record and no request for a restart. Playing the fixture's clock afterwards, still without any
// command, yields exactly one record.
TEST_F(AutomationLaneChainTest, AnIdleChainSleepsAndTouchesNothing) {
    ChunkClock stopped;
    stopped.context.setIsPlaying(false);
    chain.processTimeline(stopped.at(0), node.get());
    EXPECT_EQ(chain.getWakeCountdown(), 0);
    EXPECT_EQ(chain.getOutput().getCount(), 0u);
    EXPECT_FALSE(chain.isRestartRequested());
    // A playing transport wakes it for a block.
    run();
    EXPECT_EQ(chain.getOutput().getCount(), 1u);
}

// processEventsUpTo applies at most one jump per call and returns true when it did, so a reader
// has to call it until it returns false. Were the two jumps at sample 5 taken together, the value
// 3 would never be seen.
TEST_F(AutomationLaneChainTest, SeveralJumpsAtOneSampleAreReadOneAtATime) {
    engine::EventBuffer<Record> buffer(8);
    // The fourth number is the value the interpolator arrives at and the last one the ramp length
    // in samples. The second number is left at 0 and doesn't show in any reading below.
    buffer.addEvent(Record{sampleTime(5), 0, 1, 3.0f, 0});
    buffer.addEvent(Record{sampleTime(5), 0, 1, 4.0f, 0});
    buffer.addEvent(Record{sampleTime(9), 0, 1, 8.0f, 4});
    mvr::core::FloatAutomationInterpolator interpolator;
    EXPECT_EQ(interpolator.getNextEventTime(0, &buffer), sampleTime(5));
    // Sample 4 lies before the first record, so nothing is applied and the value stays as it was.
    EXPECT_FALSE(interpolator.processEventsUpTo(&buffer, 4));
    EXPECT_TRUE(interpolator.processEventsUpTo(&buffer, 5));
    EXPECT_FLOAT_EQ(interpolator.getValue(), 3.0f);
    EXPECT_TRUE(interpolator.processEventsUpTo(&buffer, 5));
    EXPECT_FLOAT_EQ(interpolator.getValue(), 4.0f);
    EXPECT_FALSE(interpolator.processEventsUpTo(&buffer, 5));
    EXPECT_EQ(interpolator.getNextEventTime(5, &buffer), sampleTime(9));
    // Moves the interpolator on by four samples, from 5 to 9, where the ramp record is due.
    interpolator.ramp(4);
    // A ramp is taken up as well, but the call returns false because the value doesn't jump.
    EXPECT_FALSE(interpolator.processEventsUpTo(&buffer, 9));
    // Looks ahead without moving: two samples into the ramp from 4 to 8 over 4 samples, 4 + 4 × 2
    // / 4 = 6.
    EXPECT_FLOAT_EQ(interpolator.getValueIn(2), 6.0f);
    // With no record left in the buffer, the end of the running ramp counts as the next event: 9 +
    // 4 = 13.
    EXPECT_EQ(interpolator.getNextEventTime(9, &buffer), sampleTime(13));
    // Ten samples go past the end of the ramp; the value stops at its target and doesn't run on.
    EXPECT_FLOAT_EQ(interpolator.ramp(10), 8.0f);
    EXPECT_FALSE(interpolator.hasActiveOutput());
}

namespace {

using SignatureChain =
    mvr::core::DiscreteAutomationLaneSequencerChain<mvr::core::TimeSignatureAutomationEventSequencerProcessor,
                                                    mvr::core::TimeSignatureValueAtomNode, engine::TimeSignature>;
using SwitchChain = mvr::core::DiscreteAutomationLaneSequencerChain<mvr::core::BoolAutomationEventSequencerProcessor,
                                                                    mvr::core::BooleanValueAtomNode, bool>;

} // namespace

// The chain both records the change and hands it to the node, once. The local names chain and
// start hide the fixture's members, so the fixture's helpers don't act on this chain.
TEST_F(AutomationLaneChainTest, PlayedTimeSignaturesBecomeCurrentOnce) {
    auto model = make<mvr::core::TimeSignatureTimeline>(mvr::core::TimeSignatureTimelineClass::getInstance());
    // As in timelineWith, the node exists first and the event reaches it as a change.
    std::unique_ptr<EventTimelineNode> signatures(
        static_cast<EventTimelineNode*>(model->createEngineObjectNodeHierarchy()));
    int32_t const threeFour = engine::TimeSignature::getTimeSignatureValue(3, 4, 16);
    // Declared outside the lambda, so that the reference can be released in a change of its own at
    // the end of the test.
    SmartPtr<mvr::core::TimeSignatureEvent> change34;
    change([&] {
        change34 = make<mvr::core::TimeSignatureEvent>(mvr::core::TimeSignatureEventClass::getInstance());
        change34->doSetValue(threeFour);
        model->doAddEvent(change34.get(), 0);
    });
    mvr::core::TimeSignatureValueAtomNode transportSignature(nullptr);
    std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> made(
        transportSignature.createCompatibleSequencerChain());
    auto* chain = dynamic_cast<SignatureChain*>(made.get());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getKind(), mvr::core::AutomationLaneSequencerChainBase::TIME_SIGNATURE);
    chain->setArrangementAutomationTimeline(signatures.get());
    chain->setProcessingDelay(8);
    ClipEvent start = command(ClipEvent::START_CLIP, 0);
    start.node = static_cast<mvr::core::EngineObjectNode*>(signatures.get());
    start.isArrangement = 1;
    chain->getCommands(0)->addEvent(start);
    chain->processTimeline(clock.at(0), &transportSignature);
    ASSERT_EQ(chain->getOutput().getCount(), 1u);
    // The record carries the delay of 8 samples, while the node has taken over the signature
    // within the same call.
    EXPECT_EQ(chain->getOutput().getEvent(0)->time >> 8, 8);
    EXPECT_EQ(transportSignature.getCurrentSignature().getValue(), threeFour);
    // Setting the signature that is already in force returns false, which is how a repeated value
    // is told from a change.
    EXPECT_FALSE(transportSignature.setSignatureFromAutomation(chain->getCurrentValue()));
    chain->getCommands(0)->clear();
    // The 3/4 is still playing in this chunk but hasn't changed, so the output stays empty.
    chain->processTimeline(clock.at(QUARTER), &transportSignature);
    EXPECT_EQ(chain->getOutput().getCount(), 0u);
    // The timeline node goes before the last reference to its event is dropped. The chain is still
    // alive and was given a raw pointer to that node, so nothing may process it from this point
    // on.
    signatures.reset();
    change([&] { change34 = nullptr; });
    idle();
}

TEST_F(AutomationLaneChainTest, ASwitchFollowsItsStepsUnlessHeld) {
    mvr::core::BooleanValueAtomNode toggle(nullptr);
    std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> made(toggle.createCompatibleSequencerChain());
    auto* chain = dynamic_cast<SwitchChain*>(made.get());
    ASSERT_NE(chain, nullptr);
    // No arrangement timeline: the chain never delivers.
    chain->processTimeline(clock.at(0), &toggle);
    EXPECT_EQ(chain->getSequencer(0)->isPlaying(), false);
    // A discrete chain has a single sequencer at index 0, as steps can't be added or scaled. Any
    // caller that loops over the three indices must expect null for the others.
    EXPECT_EQ(chain->getSequencer(1), nullptr);
    EXPECT_EQ(chain->getSequencerOutput(1), nullptr);
    // A delay longer than the chain's ring can hold is cut to RING - 1, the largest one that fits;
    // it is neither refused nor wrapped around.
    chain->setProcessingDelay(100000);
    EXPECT_EQ(chain->getProcessingDelay(), int32_t(SwitchChain::RING - 1));
}

// The chain must write the readout itself when it sets the switch. The node's processf isn't
// called in this test, so a readout refreshed only there would still show 0.
TEST_F(AutomationLaneChainTest, APlayedSwitchReachesTheReadoutOfANodeThatDoesNotProcess) {
    auto toggle = modeltest::withDefaults<mvr::core::BooleanValueAtom>(mvr::core::BooleanValueAtomClass::getInstance());
    Readout readout(toggle.get());
    mvr::core::BooleanValueAtomNode switched(toggle.get());
    // Makes sure the switch starts off; otherwise the 1 at the end would prove nothing.
    ASSERT_FALSE(switched.getValue());
    auto model =
        make<mvr::core::BoolAutomationEventTimeline>(mvr::core::BoolAutomationEventTimelineClass::getInstance());
    std::unique_ptr<EventTimelineNode> steps(static_cast<EventTimelineNode*>(model->createEngineObjectNodeHierarchy()));
    SmartPtr<mvr::core::BoolValueEvent> on;
    change([&] {
        on = make<mvr::core::BoolValueEvent>(mvr::core::BoolValueEventClass::getInstance());
        on->doSetValue(true);
        model->doAddEvent(on.get(), 0);
    });
    std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> made(switched.createCompatibleSequencerChain());
    made->setArrangementAutomationTimeline(steps.get());
    ClipEvent begin = command(ClipEvent::START_CLIP, 0);
    begin.node = static_cast<mvr::core::EngineObjectNode*>(steps.get());
    made->getCommands(0)->addEvent(begin);
    made->processTimeline(clock.at(0), &switched);
    EXPECT_TRUE(switched.getValue());
    // A switch is shown as a 32-bit integer, in contrast to the float and double of the other
    // parameters.
    EXPECT_EQ(readout.as<int32_t>(), 1);
    // Taken down in the same order as the signature test: the timeline node first, then the event
    // inside a change.
    steps.reset();
    change([&] { on = nullptr; });
    idle();
}

namespace {

// Holds a time-signature atom that starts at 3/4, together with the node made from it. The node is
// a plain pointer because it goes away with its atom; it must not be deleted or used after
// TearDown has dropped the atom.
class TimeSignatureAtomTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        atom = modeltest::withDefaults<mvr::core::TimeSignatureValueAtom>(
            mvr::core::TimeSignatureValueAtomClass::getInstance());
        // Written straight through the attribute definition and before the node exists, so the 3/4
        // is the starting state and not a change that would be sent.
        mvr::core::TimeSignatureValueAtomClass::getInstance()->getValueAttributeDefinition()->initValue(
            atom.get(), engine::TimeSignature::getTimeSignatureValue(3, 4, 16));
        node = static_cast<mvr::core::TimeSignatureValueAtomNode*>(atom->createEngineObjectNodeHierarchy());
    }
    void TearDown() override {
        // The atom is released inside a change, and idle() then lets the fixture finish that work
        // before the base class is torn down.
        change([&] { atom = nullptr; });
        idle();
        NodeChangeFixture::TearDown();
    }

    SmartPtr<mvr::core::TimeSignatureValueAtom> atom;
    mvr::core::TimeSignatureValueAtomNode* node = nullptr;
};

} // namespace

// The signature has several parts, each with its own setter, but the node receives them as one.
// Changing a single part must therefore deliver the others unaltered, and that is why each step
// also checks a part it didn't touch.
TEST_F(TimeSignatureAtomTest, EveryChangeSendsTheWholeSignatureToTheNode) {
    int32_t const threeFour = engine::TimeSignature::getTimeSignatureValue(3, 4, 16);
    change([&] { atom->doSetStartMeasure(5); });
    EXPECT_EQ(node->getDocumentSignature().getValue(), threeFour);
    EXPECT_EQ(node->getDocumentSignature().getStartMeasure(), 5);
    EXPECT_EQ(node->getDocumentSignature().getStartTicks(), 0);
    struct Case {
        double beats;
        int64_t beatTime;
    };
    // Beats become fixed-point numbers with 2^32 to the beat: 1.25 × 2^32 = 5 × 2^30. The negative
    // case shows that a start before beat 0 keeps its sign.
    for (Case c : {Case{-0.5, -(int64_t(1) << 31)}, Case{1.25, 5 * (int64_t(1) << 30)}}) {
        change([&] { atom->doSetStartTime(c.beats); });
        EXPECT_EQ(node->getDocumentSignature().getStartTime(), c.beatTime) << c.beats;
        EXPECT_EQ(node->getDocumentSignature().getStartMeasure(), 5) << c.beats;
    }
    // The same value again still reaches the node, which takes it in force again.
    node->setSignatureFromAutomation(engine::TimeSignature(engine::TimeSignature::getTimeSignatureValue(7, 8, 16)));
    // The model holds 3/4 all along while automation has moved the node to 7/8. If setting an
    // equal value were skipped as no change, the node would stay at 7/8.
    change([&] { atom->doSetValue(threeFour); });
    EXPECT_EQ(node->getCurrentSignature().getValue(), threeFour);
}

namespace {

// The samples of one chunk of a decimal node's output.
std::vector<float> samplesOf(DecimalValueAtomNode const& node) {
    // The output buffer may be compressed, so the samples are expanded to a full chunk before the
    // tests index into them.
    std::vector<float> out(sequencertest::CHUNK);
    node.getOutput()->expandTo(out.data(), sequencertest::CHUNK);
    return out;
}

} // namespace

// Follows four records through one chunk and into the next. The first step of a ramp falls on the
// record's own sample and the last on sample start + length - 1: from 100 to 140 over 8 samples,
// sample 16 is 105 and sample 23 is 140.
TEST_F(AutomationLaneChainTest, TheNodeRendersTheStreamSampleBySample) {
    // Smoothing would bend the exact values checked below. It is turned off before the node is
    // built, as the other tests do it too.
    type->doSetParameterSmoothing(false);
    DecimalValueAtomNode rendered(atom.get());
    engine::EventBuffer<Record> stream(8);
    stream.addEvent(Record{sampleTime(0), 100.0f, 1, 100.0f, 0});
    stream.addEvent(Record{sampleTime(16), 140.0f, 1, 140.0f, 8});
    stream.addEvent(Record{sampleTime(32), 60.0f, 1, 60.0f, 0});
    // A ramp that runs on into the next chunk.
    stream.addEvent(Record{sampleTime(48), 40.0f, 1, 40.0f, 64});
    // The node is handed a pointer to the stream, so the buffer has to live until processf has
    // run.
    rendered.setAutomationInput(&stream);
    rendered.processf(clock.at(0));
    std::vector<float> out = samplesOf(rendered);
    EXPECT_FALSE(rendered.getOutput()->isCompressed());
    EXPECT_FLOAT_EQ(out[0], 100.0f);
    EXPECT_FLOAT_EQ(out[15], 100.0f);
    for (int s = 16; s < 24; ++s)
        EXPECT_NEAR(out[size_t(s)], 100.0f + 5.0f * float(s - 15), 1e-4) << s;
    EXPECT_FLOAT_EQ(out[31], 140.0f);
    EXPECT_FLOAT_EQ(out[32], 60.0f);
    EXPECT_NEAR(out[48], 60.0f - 20.0f / 64, 1e-4);
    // The ramp from 60 to 40 over 64 samples falls by 20 / 64 = 0.3125 a sample. The 16 samples
    // from 48 to 63 bring it to 60 - 5 = 55.
    EXPECT_NEAR(out[63], 55.0f, 1e-4);
    // The node forgets the stream at the end of the chunk; an empty stream lets the ramp run on.
    EXPECT_EQ(rendered.getAutomationInput(), nullptr);
    engine::EventBuffer<Record> empty(8);
    // An empty stream and no stream are different things. As the node dropped the pointer, one has
    // to be set again for each chunk in which automation is to go on, even when there are no new
    // records.
    rendered.setAutomationInput(&empty);
    rendered.processf(clock.at(QUARTER));
    out = samplesOf(rendered);
    EXPECT_NEAR(out[0], 55.0f - 20.0f / 64, 1e-4);
    // 48 of the 64 ramp samples were left over, so the target is reached at sample 47 and then
    // held to the end of the chunk.
    EXPECT_NEAR(out[47], 40.0f, 1e-3);
    EXPECT_NEAR(out[63], 40.0f, 1e-3);
}

// Whether the stream is heard depends on the override, on writing and on the transport, and
// whether its ramp is heard depends on the chunk before. A ramp needs a value to start from, and
// only a node that processed the directly preceding chunk has one; otherwise the output takes the
// target from the first sample.
TEST_F(AutomationLaneChainTest, WhatTheNodeOutputsForAStream) {
    type->doSetParameterSmoothing(false);
    struct Case {
        char const* name;
        bool held;
        bool writing;
        bool playing;
        bool jumped;
        // The chunk processed before the ramp's, and how many chunks lie between (-1: none before).
        int gap;
        // The expected output at samples 0 and 63. The ramp of 40 over 8 samples makes 5 a sample,
        // so a ramp that starts at the own value shows 105 first.
        float first;
        float last;
    };
    // The stream ramps to 140 over 8 samples from the chunk start; the parameter's own value is 100.
    std::vector<Case> const cases = {
        {"playing, after a processed chunk: the ramp from the own value", false, false, true, false, 0, 105.0f, 140.0f},
        {"the first chunk ever starts at the stream's value", false, false, true, false, -1, 140.0f, 140.0f},
        {"the first chunk after a gap too", false, false, true, false, 1, 140.0f, 140.0f},
        {"a jump of the stopped transport plays it", false, false, false, true, 0, 105.0f, 140.0f},
        {"stopped without a jump: the own value", false, false, false, false, 0, 100.0f, 100.0f},
        {"held by the user: the own value", true, false, true, false, 0, 100.0f, 100.0f},
        {"while automation is written: the own value", false, true, true, false, 0, 100.0f, 100.0f},
    };
    for (Case const& c : cases) {
        DecimalValueAtomNode rendered(atom.get());
        // The override needs automation to be allowed, so the message goes out before
        // setManualOverride, in the cases without an override as well.
        auto allow = std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(true));
        rendered.onMessage(mvr::core::ValueAtom::SET_ALLOW_AUTOMATION, allow.get());
        rendered.setManualOverride(c.held);
        rendered.setWritingAutomation(c.writing);
        ChunkClock chunk;
        // The iteration count tells the node whether chunks are adjacent. A gap of 0 advances it
        // once, to the very next chunk; a gap of 1 advances it twice, so that one chunk is
        // skipped. With -1 the node meets the stream in the first chunk it ever processes.
        if (c.gap >= 0) {
            rendered.processf(chunk.at(0));
            for (int i = 0; i <= c.gap; ++i)
                chunk.context.incrementIteration();
        }
        // Set after the earlier chunk, so these flags apply just to the chunk that carries the
        // stream.
        chunk.context.setIsPlaying(c.playing);
        chunk.context.setTransportJumped(c.jumped);
        engine::EventBuffer<Record> stream(8);
        stream.addEvent(Record{sampleTime(0), 140.0f, 1, 140.0f, 8});
        rendered.setAutomationInput(&stream);
        rendered.processf(chunk.at(QUARTER));
        std::vector<float> const out = samplesOf(rendered);
        EXPECT_NEAR(out[0], c.first, 1e-4) << c.name;
        EXPECT_NEAR(out[63], c.last, 1e-4) << c.name;
    }
    idle();
}

// Joins the two halves that other tests check apart: the chain turns a rising curve into records,
// and the node renders them. The checks compare the samples with the chain's own records, so they
// hold whatever number of segments falls into the chunk.
TEST_F(AutomationLaneChainTest, TheNodeFollowsThePlayedCurve) {
    struct Case {
        char const* name;
        bool smoothing;
    };
    for (Case c : {Case{"unsmoothed: on every span end", false}, Case{"smoothed: monotonic, behind", true}}) {
        type->doSetParameterSmoothing(c.smoothing);
        // Built anew for each setting and after it was made; the assertion confirms that the node
        // picked it up.
        DecimalValueAtomNode rendered(atom.get());
        ASSERT_EQ(rendered.isSmoothingEnabled(), c.smoothing);
        // 20 at beat 0 rising to 220 at beat 1: the chain sends straight 1/8-beat segments.
        auto model =
            make<mvr::core::FloatAutomationEventTimeline>(mvr::core::FloatAutomationEventTimelineClass::getInstance());
        std::unique_ptr<EventTimelineNode> curve(
            static_cast<EventTimelineNode*>(model->createEngineObjectNodeHierarchy()));
        // Keeps the two points alive outside the change, and lets them be released after the
        // timeline node is gone.
        std::vector<SmartPtr<mvr::core::DecimalValueEvent>> ends;
        change([&] {
            for (auto [time, value] : {std::pair{0.0, 20.0}, std::pair{1.0, 220.0}}) {
                ends.push_back(make<mvr::core::DecimalValueEvent>(mvr::core::DecimalValueEventClass::getInstance()));
                ends.back()->doSetTime(time);
                ends.back()->doSetValue(value);
                // Appends at the end, so the points must be added in order of time.
                model->doAddEvent(ends.back().get(), model->getEventCount());
            }
        });
        Chain played;
        played.setArrangementAutomationTimeline(curve.get());
        ClipEvent begin = command(ClipEvent::START_CLIP, 0);
        begin.node = static_cast<mvr::core::EngineObjectNode*>(curve.get());
        played.getCommands(ABSOLUTE)->addEvent(begin);
        played.processTimeline(clock.at(0), &rendered);
        // A jump to the start value and at least one segment must be there, or the loop over the
        // span ends would check next to nothing.
        ASSERT_GE(played.getOutput().getCount(), 2u) << c.name;
        rendered.processf(clock.at(0));
        std::vector<float> const out = samplesOf(rendered);
        // The curve only rises, so no sample may be lower than the one before. This also rules out
        // a dip at the start from the own value 100 to the curve's 20, since a node's first chunk
        // begins at the stream's value.
        for (size_t s = 1; s < out.size(); ++s)
            EXPECT_GE(out[s], out[s - 1]) << c.name << " " << s;
        for (unsigned i = 0; i < played.getOutput().getCount(); ++i) {
            Record const& record = *played.getOutput().getEvent(i);
            // Each ramp ends on its value (a jump is followed by the next record at its sample).
            int const end = (record.time >> 8) + record.rampLength - 1;
            // Leaves out jumps, which have no span, and segments whose last sample lies beyond
            // this chunk.
            if (record.rampLength < 1 || end >= int(out.size()))
                continue;
            // Smoothing trails a rising curve, so at the end of a span the output may be at the
            // target or below it, but not above. Without smoothing it has to hit the target.
            if (c.smoothing)
                EXPECT_LE(out[size_t(end)], record.targetValue + 1e-3f) << c.name << " " << end;
            else
                EXPECT_NEAR(out[size_t(end)], record.targetValue, 1e-3) << c.name << " " << end;
        }
        EXPECT_GT(out.back(), 20.0f) << c.name;
        // The played chain still has a raw pointer to this node but isn't processed again before
        // it is destroyed at the end of the pass.
        curve.reset();
        change([&] { ends.clear(); });
    }
    idle();
}

// At the moment the transport starts, gliding from an old value would blur the first note, so the
// jump is taken whole. A start later in the chunk doesn't count, because the jump at sample 0
// comes before it.
TEST_F(AutomationLaneChainTest, AJumpAtTheTransportStartIsNotSmoothed) {
    struct Case {
        char const* name;
        int startedAt; // -1: no start in this chunk
        bool jumps;
    };
    // The transport marks its start in the delayed flags of its first sample (bit 1).
    for (Case c : {Case{"no start: smoothed", -1, false}, Case{"a start at the first sample: at once", 0, true},
                   Case{"a start later in the chunk: smoothed", 10, false}}) {
        DecimalValueAtomNode rendered(atom.get());
        ASSERT_TRUE(rendered.isSmoothingEnabled());
        ChunkClock chunk;
        // A chunk at the own value 100 comes first. Without it the node would take 140 at once as
        // its first value, and all three cases would look the same.
        rendered.processf(chunk.at(0));
        // One flag is written for each sample of the chunk. The value 3 is the usual 1 with bit 1
        // added, so the marked sample differs from the others in that bit alone.
        engine::TypedDelay<char> flags(256);
        for (int s = 0; s < int(sequencertest::CHUNK); ++s)
            flags.write(char(s == c.startedAt ? 3 : 1));
        chunk.context.setDelayedBufferPointers(nullptr, nullptr, nullptr, &flags, nullptr);
        engine::EventBuffer<Record> stream(8);
        stream.addEvent(Record{sampleTime(0), 140.0f, 1, 140.0f, 0});
        rendered.setAutomationInput(&stream);
        rendered.processf(chunk.at(QUARTER));
        std::vector<float> const out = samplesOf(rendered);
        if (c.jumps)
            EXPECT_FLOAT_EQ(out[0], 140.0f) << c.name;
        else
            EXPECT_LT(out[0], 139.0f) << c.name;
        // Holds for the smoothed cases too: the glide already moves on the first sample.
        EXPECT_GT(out[0], 100.0f) << c.name;
    }
}

// --- an integer parameter's steps ---

namespace {

using IntegerChain = mvr::core::DiscreteAutomationLaneSequencerChain<mvr::core::EnumAutomationEventSequencerProcessor,
                                                                     mvr::core::AbstractIntegerValueAtomNode, int>;

// An integer parameter of 0..10 at 5, its node, and a lane with points 3 at beat 0 and 7 at beat 2.
class IntegerAutomationTest : public componenttest::NodeChangeFixture {
protected:
    // The value 5 is set before the node is made, so the node starts from it. The two points
    // differ from 5 and from each other, which lets each test tell from the number alone whether
    // the own value, the first step or the second is in force.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        type =
            modeltest::withDefaults<mvr::core::IntegerValueTypeBase>(mvr::core::IntegerValueTypeClass::getInstance());
        type->doSetMin(0);
        type->doSetMax(10);
        atom =
            modeltest::withDefaults<mvr::core::IntegerValueAtom>(mvr::core::IntegerValueAtomClass::getInstance(), 80);
        mvr::core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(),
                                                                                                  type.get());
        // The qualified call runs the base class's setter itself, whichever doSetValue the derived
        // class has.
        atom->IntegerValueAtomBase::doSetValue(5);
        node = static_cast<mvr::core::IntegerValueAtomNode*>(atom->createEngineObjectNodeHierarchy());
        made.reset(node->createCompatibleSequencerChain());
        // Null if the node makes another kind of chain. SetUp then leaves out the timeline below
        // and ends normally, so that the first test can report it by its own assertion.
        chain = dynamic_cast<IntegerChain*>(made.get());
        model = make<mvr::core::IntegerAutomationEventTimeline>(
            mvr::core::IntegerAutomationEventTimelineClass::getInstance());
        steps.reset(static_cast<EventTimelineNode*>(model->createEngineObjectNodeHierarchy()));
        change([&] {
            for (auto [beat, value] : {std::pair{0.0, 3}, std::pair{2.0, 7}}) {
                points.push_back(make<mvr::core::IntegerValueEvent>(mvr::core::IntegerValueEventClass::getInstance()));
                points.back()->doSetTime(beat);
                points.back()->doSetValue(value);
                model->doAddEvent(points.back().get(), model->getEventCount());
            }
        });
        if (chain != nullptr)
            chain->setArrangementAutomationTimeline(steps.get());
    }
    void TearDown() override {
        // The chain goes first, as it was given a raw pointer to the timeline node; that node goes
        // next, and then its points.
        made.reset();
        steps.reset();
        // The atom's deletion takes its node with it.
        change([&] {
            points.clear();
            atom = nullptr;
        });
        idle();
        NodeChangeFixture::TearDown();
    }

    // One chunk at this beat with these commands: the chain's records as "@sample value a<is-automated>;".
    std::string chunk(double beat, std::vector<ClipEvent> const& commands = {}) {
        // The commands are queued, played and cleared within the call, so each acts in this chunk
        // alone. As an example of the result, "@4 7 a0;" is a record at sample 4 with value 7 that
        // isn't automated.
        for (ClipEvent const& c : commands)
            chain->getCommands(0)->addEvent(c);
        chain->processTimeline(clock.at(int64_t(beat * double(QUARTER))), node);
        chain->getCommands(0)->clear();
        std::string out;
        for (unsigned i = 0; i < chain->getOutput().getCount(); ++i) {
            auto const* r = chain->getOutput().getEvent(i);
            out += "@" + std::to_string(r->time >> 8) + " " + std::to_string(r->value) + " a" +
                   std::to_string(r->isAutomated) + ";";
        }
        return out;
    }
    // A start at sample 0 of the chunk. The position in the content equals the beat on the
    // timeline, so starting at beat 1 begins one beat into the lane, between the points at 0 and
    // 2.
    ClipEvent startAt(double beat) {
        ClipEvent event = command(ClipEvent::START_CLIP, 0, int64_t(beat * double(QUARTER)));
        event.position = event.beatTime;
        event.isArrangement = 1;
        event.node = static_cast<mvr::core::EngineObjectNode*>(steps.get());
        return event;
    }
    // The beat places the stop on the timeline and the sample places it within the chunk, so the
    // caller has to pass both. No node is needed to stop.
    ClipEvent stopAt(double beat, int32_t sample) {
        ClipEvent event = command(ClipEvent::STOP_CLIP, sampleTime(sample), int64_t(beat * double(QUARTER)));
        event.position = event.beatTime;
        event.isArrangement = 1;
        return event;
    }
    // Runs the action and returns descriptions of what the atom sent meanwhile. The call of idle()
    // belongs inside, because reports that are still pending would otherwise come out after the
    // listening has ended.
    std::vector<std::string> reported(std::function<void()> const& act) {
        return documenttest::sentBy(
            atom.get(),
            [&](pindra::client::Client*) {
                act();
                idle();
            },
            documenttest::describeInvocations);
    }

    SmartPtr<mvr::core::IntegerValueTypeBase> type;
    SmartPtr<mvr::core::IntegerValueAtom> atom;
    mvr::core::IntegerValueAtomNode* node = nullptr;
    std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> made;
    // The typed view of the chain that chunk() plays. It points into made after SetUp, but some
    // tests turn it to a chain of their own and must reset it before that chain dies.
    IntegerChain* chain = nullptr;
    SmartPtr<mvr::core::IntegerAutomationEventTimeline> model;
    std::vector<SmartPtr<mvr::core::IntegerValueEvent>> points;
    std::unique_ptr<EventTimelineNode> steps;
    ChunkClock clock;
};

} // namespace

// A start in the middle of a step takes the value of the last point before it: beat 1 plays the 3
// from beat 0. The played value goes to the node and is reported, while the atom in the model
// keeps its 5.
TEST_F(IntegerAutomationTest, AnIntegerParameterPlaysItsPointsAsSteps) {
    ASSERT_NE(chain, nullptr) << "the same step chain as an indexed value";
    EXPECT_EQ(chain->getKind(), mvr::core::AutomationLaneSequencerChainBase::ENUM);
    std::vector<std::string> sent;
    sent = reported([&] { EXPECT_EQ(chunk(1, {startAt(1)}), "@0 3 a1;"); });
    EXPECT_EQ(node->getValue(), 3);
    EXPECT_EQ(sent, std::vector<std::string>{"1160 3"});
    EXPECT_EQ(atom->getValue(), 5) << "automation playback stores nothing in the model";
    sent = reported([&] { EXPECT_EQ(chunk(2), "@0 7 a1;"); });
    EXPECT_EQ(sent, std::vector<std::string>{"1160 7"});
    // Stopped after the last point: its value, no longer automated; the node keeps it, nothing is reported.
    sent = reported([&] { EXPECT_EQ(chunk(3, {stopAt(3, 4)}), "@4 7 a0;"); });
    // The value didn't change with the stop, it merely stopped being automated, and so there is
    // nothing to report.
    EXPECT_EQ(sent, std::vector<std::string>{});
    EXPECT_EQ(node->getValue(), 7);
    EXPECT_FALSE(chain->isAutomated());
}

// The same rule as for the decimal chain, chunk delay / 64 and sample delay % 64, shown on steps.
// Two chunks are enough for the longest delay of 70.
TEST_F(IntegerAutomationTest, TheProcessingDelayMovesEachStepLater) {
    struct Case {
        int32_t delay;
        int chunk;
        int32_t sample;
    };
    // The start's step is produced at sample 0 of the first chunk.
    for (Case c : {Case{0, 0, 0}, Case{10, 0, 10}, Case{63, 0, 63}, Case{64, 1, 0}, Case{70, 1, 6}}) {
        std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> fresh(node->createCompatibleSequencerChain());
        // chunk() plays whatever this member points to, so it is turned to the new chain for the
        // pass.
        chain = static_cast<IntegerChain*>(fresh.get());
        chain->setArrangementAutomationTimeline(steps.get());
        chain->setProcessingDelay(c.delay);
        std::string const first = chunk(1, {startAt(1)});
        std::string const second = chunk(2);
        std::string const three = "@" + std::to_string(c.sample) + " 3 a1;";
        if (c.chunk == 0)
            EXPECT_EQ(first, three) << c.delay;
        else
            EXPECT_EQ(second.substr(0, three.size()), three) << c.delay;
        // The new chain is destroyed at the end of the pass, and the member must not be left
        // pointing to it.
        chain = nullptr;
    }
}

// The chain's record is the same in all three cases; what differs is whether the node accepts it
// as its value. So the gate sits between chain and node, and the chain's output alone doesn't show
// what the parameter does.
TEST_F(IntegerAutomationTest, APlayedStepBecomesTheValueOnlyWhileAutomationDrivesIt) {
    struct Case {
        char const* name;
        bool override;
        bool writing;
        int32_t value;
    } const cases[] = {
        {"driven", false, false, 3},
        {"held by the user", true, false, 5},
        {"being recorded", false, true, 5},
    };
    for (Case const& c : cases) {
        std::unique_ptr<mvr::core::AutomationLaneSequencerChainBase> fresh(node->createCompatibleSequencerChain());
        chain = static_cast<IntegerChain*>(fresh.get());
        chain->setArrangementAutomationTimeline(steps.get());
        // The driven case leaves the node at 3, so each pass puts the own value back.
        node->setIntegerValue(5);
        // The override is touched just when it differs from what the case wants, which also
        // releases it for the third case after the second has set it.
        if (node->getManualOverride() != c.override)
            node->setManualOverride(c.override);
        node->setWritingAutomation(c.writing);
        // Latch mode while arranger automation is written: the recording flag stays as it is.
        clock.context.setWriteArrangerAutomation(c.writing);
        EXPECT_EQ(chunk(1, {startAt(1)}), "@0 3 a1;") << c.name;
        EXPECT_EQ(node->getValue(), c.value) << c.name;
        idle();
        chain = nullptr;
    }
}

// While the parameter isn't being recorded yet, the node tells the recorder its value in each
// chunk, even an unchanged one. Values are normalised to the range 0 to 10, so 5 is reported as
// 0.5 and 3 as 0.3.
TEST_F(IntegerAutomationTest, InWriteModeEveryChunkReportsTheNormalisedValueUntilItIsRecorded) {
    auto recorderModel =
        modeltest::withDefaults<mvr::core::TrackRecorder>(mvr::core::TrackRecorderClass::getInstance(), 3);
    mvr::core::TrackRecorderNode recorder(recorderModel.get(), nullptr);
    node->setTrackRecorderNode(&recorder);
    clock.context.setAutomationWriteMode(engine::AutomationWriteMode(2));
    clock.context.setWriteArrangerAutomation(true);
    using Type = mvr::core::TrackRecorderNode::PendingAutomationValueChangeType;
    struct Expected {
        double value;
        Type type;
    };
    // 5 of 0..10 before the lane plays, then the played 3 while it drives the value.
    chunk(1, {startAt(1)});
    // There is no point between beat 1 and 1.5, so this report comes from the chunk and not from a
    // step.
    chunk(1.5);
    // The first chunk reports 0.5 although the lane starts in it and gives 3: the report is made
    // before the step is taken over. The second entry has the other type because automation drives
    // the value by then.
    std::vector<Expected> const expected = {{0.5, mvr::core::TrackRecorderNode::VALUE_CHANGE},
                                            {0.3, mvr::core::TrackRecorderNode::AUTOMATED_VALUE_CHANGE}};
    // Asserted, as the loop below reads the recorder's entries by index.
    ASSERT_EQ(recorder.getPendingAutomationChangeCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        auto const& entry = recorder.getPendingAutomationChange(i);
        EXPECT_DOUBLE_EQ(entry.newValue, expected[i].value) << i;
        // A report of a held value carries the same number as old and new.
        EXPECT_DOUBLE_EQ(entry.previousValue, expected[i].value) << i;
        EXPECT_EQ(entry.type, expected[i].type) << i;
        EXPECT_EQ(entry.atom, static_cast<mvr::core::ValueAtom*>(atom.get())) << i;
    }
    // The recorder records the parameter now: no more reports.
    node->setWritingAutomation(true);
    // The lane steps to 7 at this beat, so even a real change isn't reported any more.
    chunk(2);
    EXPECT_EQ(recorder.getPendingAutomationChangeCount(), expected.size());
    // The recorder is a local of this test while the node lives until TearDown, so the node must
    // let go of it first.
    node->setTrackRecorderNode(nullptr);
    idle();
}

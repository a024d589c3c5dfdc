// Direct MIDI input mappings: the container keeping its node's list like its own, the mapping kinds
// acting on real hardware control nodes batch by batch with the reports reaching the control objects,
// the relative decodings, the value matchers, and the document root node's drain of the queued events.
#include "src/main/model-cpp/hardware/DirectMidiInputMappings.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/ButtonHardwareControlClass.h"
#include "model-gen/mavro_core/DirectMidiAbsoluteHardwareControlAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiAbsoluteHardwareControlSetValueToMappingClass.h"
#include "model-gen/mavro_core/DirectMidiButtonPressedOrReleasedMappingClass.h"
#include "model-gen/mavro_core/DirectMidiButtonPressedOrReleasedWithPressureMappingClass.h"
#include "model-gen/mavro_core/DirectMidiEventMappingClass.h"
#include "model-gen/mavro_core/DirectMidiHardwareControlAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiHardwareControlTouchOrReleaseMappingClass.h"
#include "model-gen/mavro_core/DirectMidiInputMappingClass.h"
#include "model-gen/mavro_core/DirectMidiInputMappingsClass.h"
#include "model-gen/mavro_core/DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlAdjustValueMappingClass.h"
#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlBinOffsetAdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlSignedBit2AdjustmentMappingClass.h"
#include "model-gen/mavro_core/DirectMidiRelativeHardwareControlSignedBitAdjustmentMappingClass.h"
#include "model-gen/mavro_core/MidiEventValueMatcherClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlClass.h"
#include "model-gen/mavro_core/SequencedMidiEventValueMatcherClass.h"
#include "model-gen/mavro_core/SingleMidiEventValueMatcherClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DirectMidiDocumentRig.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/NullValueNotAllowedException.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControl.h"
#include "src/main/model-cpp/hardware/ButtonHardwareControl.h"
#include "src/main/model-cpp/hardware/DirectMidiAbsoluteHardwareControlAdjustmentMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiAbsoluteHardwareControlSetValueToMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiButtonPressedOrReleasedMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiButtonPressedOrReleasedWithPressureMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiHardwareControlTouchOrReleaseMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControl2sComplementAdjustmentMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlAdjustValueMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlBinOffsetAdjustmentMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlSignedBit2AdjustmentMapping.h"
#include "src/main/model-cpp/hardware/DirectMidiRelativeHardwareControlSignedBitAdjustmentMapping.h"
#include "src/main/model-cpp/hardware/HardwareControlNode.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"
#include "src/main/model-cpp/hardware/SequencedMidiEventValueMatcher.h"
#include "src/main/model-cpp/hardware/SingleMidiEventValueMatcher.h"
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace core = mvr::core;
using base::core::SmartPtr;
using base::core::String;
using componenttest::Journal;
using MidiSystem::MidiEventExpressionRef;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
using directmiditest::initInt;
using directmiditest::made;

// --- Building blocks ------------------------------------------------------------------------------------

pindra::core::PropertyDefinition* member(ModelObject* owner, char const* name) {
    // Gives null when the class has no member of that name. mappingAfterControl uses this to ask
    // whether a member exists; the init helpers do not check, so they need a name that the class
    // has.
    return owner->getDefinition()->getPropertyDefinition(String(name));
}
// Like initInt, this writes past the setter that refuses changes to these members. The cast is
// unchecked: a name of another attribute type would be treated as a bool attribute.
void initBool(ModelObject* owner, char const* name, bool value) {
    static_cast<pindra::core::BoolAttributeDefinition*>(member(owner, name))->initValue(owner, value);
}
void initDouble(ModelObject* owner, char const* name, double value) {
    static_cast<pindra::core::DoubleAttributeDefinition*>(member(owner, name))->initValue(owner, value);
}

// A control whose reports from its node are written down ("id code <type> <value>") instead of going to
// the application.
template <typename T>
class Reporting : public T {
public:
    // The base class's onMessage is not called, so a report changes nothing in the control object.
    // The node keeps its own value, and that is what later events are compared with.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        received.push_back(componenttest::describeMessage(message, arguments));
    }
    // Grows in order of delivery until forget() clears it. Reports arrive when idle() runs, so a
    // check made before that would miss them.
    Journal received;
};

// Builds the text that describeMessage gives for a message with one double. std::to_string prints
// six decimals, so 30/127 becomes 0.236220 and smaller differences do not show in a comparison.
std::string valueReport(unsigned int id, double value) {
    return std::to_string(id) + " code " + std::to_string(engine::Arguments::DOUBLE) + " " + std::to_string(value);
}

// These helpers return a new expression on each call, so the trees built from them share no parts.
MidiEventExpressionRef status() {
    return MidiEventExpressionRef(new MidiSystem::StatusVariableMidiEventExpression);
}
MidiEventExpressionRef data1() {
    return MidiEventExpressionRef(new MidiSystem::Data1VariableMidiEventExpression);
}
MidiEventExpressionRef data2() {
    return MidiEventExpressionRef(new MidiSystem::Data2VariableMidiEventExpression);
}
MidiEventExpressionRef literal(int32_t value) {
    return MidiEventExpressionRef(new MidiSystem::IntLiteralMidiEventExpression(value));
}
// Compares the whole status byte, channel included: statusIs(0xB0) refuses 0xB1. The tests use
// this to tell three kinds of event apart by status alone.
MidiEventExpressionRef statusIs(int32_t value) {
    return MidiEventExpressionRef(new MidiSystem::EqualsMidiEventExpression(status(), literal(value)));
}

// The matchers of the test input: direct matcher 0 accepts status B0, 1 status 90, 2 status B1;
// expression 1 is data 2, 4 is data 1 x 128 + data 2.
enum : int32_t { DIRECT_B0 = 0, DIRECT_90 = 1, DIRECT_B1 = 2 };
// These are places in the expression list, counted in the order of the calls below, and not direct
// matcher numbers. The test for status 90 is expression 2 but direct matcher 1.
enum : int32_t { EXPR_DATA2 = 1, EXPR_14_BITS = 4 };
SmartPtr<MidiSystem::MidiEventMatchers> testMatchers() {
    SmartPtr<MidiSystem::MidiEventMatchers> matchers(new MidiSystem::MidiEventMatchers);
    matchers->addEventExpression(statusIs(0xB0));
    matchers->addEventExpression(data2());
    matchers->addEventExpression(statusIs(0x90));
    matchers->addEventExpression(statusIs(0xB1));
    // Shifting data 1 left by 7 leaves room for the 7 bits of data 2, so the bitwise or works as
    // an addition: data 1 = 1 and data 2 = 2 give 128 | 2 = 130, and 127 with 127 gives 16383.
    matchers->addEventExpression(MidiEventExpressionRef(new MidiSystem::BitOrMidiEventExpression(
        MidiEventExpressionRef(new MidiSystem::ShiftLeftMidiEventExpression(data1(), literal(7))), data2())));
    // The arguments are the indexes of the three status tests, and the order of these calls gives
    // them the numbers DIRECT_B0, DIRECT_90 and DIRECT_B1. A new expression inserted among those
    // above would shift these arguments and the EXPR values.
    EXPECT_TRUE(matchers->addDirectInput(0));
    EXPECT_TRUE(matchers->addDirectInput(2));
    EXPECT_TRUE(matchers->addDirectInput(3));
    return matchers;
}

// The parts are joined without masking, so a data value outside 0 to 127 would spill into its
// neighbours. cc(0xB0, 7, 10) is 0x0A07B0: the status is the lowest byte and data 2 the highest
// one used.
int32_t cc(int32_t status, int32_t data1, int32_t data2) {
    return status | data1 << 8 | data2 << 16;
}

// Neither index is checked here, which lets tests pass -1, 3 or 99 to see how a matcher treats
// indexes outside the lists. The bit count decides both the bits kept and the full scale: 7 bits
// give 0 to 127.
SmartPtr<core::SingleMidiEventValueMatcher> single(int32_t direct, int32_t expression, int32_t bits) {
    auto matcher = made<core::SingleMidiEventValueMatcher>(core::SingleMidiEventValueMatcherClass::getInstance(), 0);
    initInt(matcher.get(), "event_matcher_index", direct);
    initInt(matcher.get(), "value_expression_index", expression);
    initInt(matcher.get(), "value_bit_count", bits);
    return matcher;
}

// The parts are plain model objects so that a part can itself be a sequenced matcher, or null for
// the reading test at the end. The matcher remembers a first part between events, so a test that
// needs a clean start makes a new one.
SmartPtr<core::SequencedMidiEventValueMatcher> sequenced(ModelObject* first, ModelObject* second,
                                                         bool mostSignificantFirst) {
    auto matcher =
        made<core::SequencedMidiEventValueMatcher>(core::SequencedMidiEventValueMatcherClass::getInstance(), 0);
    modeltest::setOne(matcher.get(), "first_value_matcher", first);
    modeltest::setOne(matcher.get(), "second_value_matcher", second);
    initBool(matcher.get(), "are_most_significant_bit_in_first_event", mostSignificantFirst);
    return matcher;
}

// A mapping of the class on the control; an adjustment kind gets the matcher.
template <typename T>
SmartPtr<T> mapping(ClassDefinition* definition, ModelObject* control, ModelObject* matcher = nullptr) {
    // The object id is 0 for each of these mappings, so they can be told apart only by pointer or
    // by list position. Tests that compare ids use counting() instead.
    auto m = made<T>(definition, 0);
    modeltest::setOne(m.get(), "hardware_control", control);
    // Event kinds have an event_matcher_index in place of this member, so there is nothing to set
    // for them. Their index has to be initialised by the caller.
    if (matcher != nullptr)
        modeltest::setOne(m.get(), "midi_event_value_matcher", matcher);
    return m;
}

constexpr int32_t INPUT = 5;

// A relative control (sensitivity 1), an absolute control and a button with their real nodes; a container
// for input 5 whose node is built in a change; the test input's matchers published for input 5.
class DirectMappingsTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The Reporting subclass has no class definition of its own. It is set up with the
        // definition of its base, and its node then behaves as the base's does while the reports
        // land in the journal.
        relative = modeltest::withDefaults(new Reporting<core::RelativeHardwareControl>,
                                           core::RelativeHardwareControlClass::getInstance(), 21);
        // With a sensitivity of 1 the reported movement equals the mapping's adjustment, so the
        // expected values can be worked out from step counts alone.
        initDouble(relative.get(), "sensitivity", 1.0);
        absolute = modeltest::withDefaults(new Reporting<core::AbsoluteHardwareControl>,
                                           core::AbsoluteHardwareControlClass::getInstance(), 22);
        button = modeltest::withDefaults(new Reporting<core::ButtonHardwareControl>,
                                         core::ButtonHardwareControlClass::getInstance(), 23);
        container = made<core::DirectMidiInputMappings>(core::DirectMidiInputMappingsClass::getInstance(), 30);
        initInt(container.get(), "midi_input_id", INPUT);
        // The controls get their nodes before the container does, because the container's node
        // picks up the nodes of the mapped controls. The vector owns them; the controls merely
        // refer to them.
        change([&] {
            for (core::EngineObject* control : controls())
                controlNodes.emplace_back(control->createEngineObjectNode());
        });
        publishDirectMidiInputMatchers(INPUT, testMatchers());
    }
    // The order matters: the matchers are withdrawn first, then the container's node goes before
    // the control nodes it points to, and the base fixture's node manager is torn down last.
    void TearDown() override {
        publishDirectMidiInputMatchers(INPUT, nullptr);
        releaseRetiredDirectMidiInputMatchers();
        node.reset();
        controlNodes.clear();
        NodeChangeFixture::TearDown();
    }
    std::vector<core::EngineObject*> controls() const { return {relative.get(), absolute.get(), button.get()}; }

    // Modelled as the application reads a container: the mappings in the list, then the node built.
    void add(ModelObject* m) { modeltest::addToList(container.get(), "mappings", m); }
    // Call this after the mappings are in the list, as these tests do not send later additions to
    // the node. A second call creates the new node before the old one is deleted, and that node
    // belongs to whatever container holds at the time.
    core::DirectMidiInputMappingsNode& build() {
        change(
            [&] { node.reset(static_cast<core::DirectMidiInputMappingsNode*>(container->createEngineObjectNode())); });
        return *node;
    }
    // One audio block's batch, then the reports delivered to the controls.
    void block(std::vector<int32_t> const& messages) {
        // The time field is 0 for each event; order within the batch comes from the calls alone.
        // Finishing the batch applies what the mappings gathered, and idle() then brings the
        // reports to the journals.
        for (int32_t message : messages)
            node->processMidiEvent(engine::MidiEvent{0, message});
        node->finishedProcessingMidiEvents();
        idle();
    }
    // Leaves the batch open, so gathered values stay pending. A test can thus see what a single
    // event sets off before the block ends.
    void event(int32_t message) {
        node->processMidiEvent(engine::MidiEvent{0, message});
        idle();
    }
    // Clears the journals but not the nodes' values. A control that stood at 30/127 still does, so
    // sending 30 again produces no report.
    void forget() {
        for (Journal* journal : {&relative->received, &absolute->received, &button->received})
            journal->clear();
    }

    SmartPtr<Reporting<core::RelativeHardwareControl>> relative;
    SmartPtr<Reporting<core::AbsoluteHardwareControl>> absolute;
    SmartPtr<Reporting<core::ButtonHardwareControl>> button;
    SmartPtr<core::DirectMidiInputMappings> container;
    // Declared before the container's node so that, by reverse destruction, that node would go
    // first even without TearDown. It holds pointers to these nodes.
    std::vector<std::unique_ptr<core::EngineObjectNode>> controlNodes;
    std::unique_ptr<core::DirectMidiInputMappingsNode> node;
};

// --- The mappings on their controls ----------------------------------------------------------------------

TEST_F(DirectMappingsTest, AnAbsoluteMappingMovesItsControlOncePerBlockToTheLastValue) {
    // The temporaries live until the end of this statement. By then the list holds the mapping and
    // the mapping its matcher, so both outlive the smart pointers made here.
    add(mapping<core::DirectMidiAbsoluteHardwareControlAdjustmentMapping>(
            core::DirectMidiAbsoluteHardwareControlAdjustmentMappingClass::getInstance(), absolute.get(),
            single(DIRECT_B0, EXPR_DATA2, 7).get())
            .get());
    build();
    // The three values overwrite each other in the mapping, and the end of the batch applies the
    // last: 30 of 127 gives 0.236220 as the one report. Applying each event would have given
    // three.
    block({cc(0xB0, 7, 10), cc(0xB0, 7, 20), cc(0xB0, 7, 30)});
    EXPECT_EQ(absolute->received, (Journal{valueReport(4, 30.0 / 127.0)}));
    forget();
    block({});
    EXPECT_TRUE(absolute->received.empty()) << "nothing is pending between batches";
    block({cc(0xB0, 7, 30)});
    EXPECT_TRUE(absolute->received.empty()) << "the control ignores the value it holds";
    // A value other than the held one shows that the silence before came from the equal value and
    // not from a mapping that had stopped working: 127/127 is 1.0.
    block({cc(0xB0, 7, 127)});
    EXPECT_EQ(absolute->received, (Journal{valueReport(4, 1.0)}));
}

TEST_F(DirectMappingsTest, ARelativeMappingAppliesOneAdjustmentPerDirectionAndBlock) {
    auto encoder = mapping<core::DirectMidiRelativeHardwareControl2sComplementAdjustmentMapping>(
        core::DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingClass::getInstance(), relative.get(),
        single(DIRECT_B0, EXPR_DATA2, 7).get());
    // With one step per rotation the adjustment equals the step count, so two events of +1 gather
    // to 2.0.
    initInt(encoder.get(), "num_steps_for_one_rotation", 1);
    add(encoder.get());
    build();
    // Steps in one direction are added up, so nothing is sent yet. Raw 127 in 7-bit two's
    // complement is 127 - 128 = -1: the turn of direction first applies the gathered 2.0 and then
    // starts gathering -1.
    event(cc(0xB0, 1, 1));
    event(cc(0xB0, 1, 1));
    EXPECT_TRUE(relative->received.empty());
    event(cc(0xB0, 1, 127));
    EXPECT_EQ(relative->received, (Journal{valueReport(7, 2.0)})) << "applied when the -1 arrives";
    event(cc(0xB0, 1, 1));
    EXPECT_EQ(relative->received, (Journal{valueReport(7, 2.0), valueReport(7, -1.0)}));
    // An empty batch still has work to do here: it applies the +1 left pending by the last single
    // event. Sums of opposite sign are kept apart, so the total of 2.0 arrives as 2.0, -1.0 and
    // 1.0.
    block({});
    EXPECT_EQ(relative->received, (Journal{valueReport(7, 2.0), valueReport(7, -1.0), valueReport(7, 1.0)}));

    // Raw 0 is no step: the mapping takes nothing and nothing moves.
    forget();
    auto const& matchers = *getDirectMidiInputMatchers(INPUT);
    // The mapping is called directly because its own answer differs from the node's. It returns
    // false as there was no step, while the node, asked with the same event next, returns true.
    EXPECT_FALSE(encoder->processMidiEvent(*node, engine::MidiEvent{0, cc(0xB0, 1, 0)}, matchers));
    EXPECT_TRUE(node->processMidiEvent(engine::MidiEvent{0, cc(0xB0, 1, 0)})) << "the node still counts it";
    block({});
    EXPECT_TRUE(relative->received.empty());
}

TEST_F(DirectMappingsTest, AnEventMappingAppliesWhatWasGatheredBeforeItActs) {
    auto encoder = mapping<core::DirectMidiRelativeHardwareControl2sComplementAdjustmentMapping>(
        core::DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingClass::getInstance(), relative.get(),
        single(DIRECT_B0, EXPR_DATA2, 7).get());
    // Four steps make a rotation, so raw 1 adds 1/4 = 0.25 and raw 2 adds 2/4 = 0.5.
    initInt(encoder.get(), "num_steps_for_one_rotation", 4);
    auto touch = mapping<core::DirectMidiHardwareControlTouchOrReleaseMapping>(
        core::DirectMidiHardwareControlTouchOrReleaseMappingClass::getInstance(), relative.get());
    initInt(touch.get(), "event_matcher_index", DIRECT_90);
    initBool(touch.get(), "is_touch", true);
    add(encoder.get());
    add(touch.get());
    build();
    // The touch acts at once but first applies the 0.25 gathered before it, so the reports keep
    // the order of the events. The 0.5 comes after it and waits for the end of the batch. Without
    // that first step both movements would be reported after the touch.
    block({cc(0xB0, 1, 1), cc(0x90, 60, 100), cc(0xB0, 1, 2)});
    EXPECT_EQ(relative->received, (Journal{valueReport(7, 0.25), "0", valueReport(7, 0.5)}));
}

TEST_F(DirectMappingsTest, TouchingATouchedControlSendsNothingAndAReleaseIsAlwaysSent) {
    struct Case {
        bool isTouch;
        int events;
        Journal expected;
    };
    // Report 0 is a touch and 1 a release, neither with a value. Two touches give one report
    // because the second finds the control touched; two releases give two although the control was
    // not touched to begin with.
    Case const cases[] = {{true, 2, {"0"}}, {false, 1, {"1"}}, {false, 2, {"1", "1"}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.isTouch);
        // Starts the case from an untouched control. The first case leaves it touched, which would
        // otherwise carry over through the shared node.
        static_cast<core::HardwareControlNode*>(absolute->getNode())->endTouch(false);
        // A fresh container holds just this case's mapping. In the old one the earlier touch
        // mapping would still answer the same event and mix its report in.
        container = made<core::DirectMidiInputMappings>(core::DirectMidiInputMappingsClass::getInstance(), 30);
        initInt(container.get(), "midi_input_id", INPUT);
        auto touch = mapping<core::DirectMidiHardwareControlTouchOrReleaseMapping>(
            core::DirectMidiHardwareControlTouchOrReleaseMappingClass::getInstance(), absolute.get());
        initInt(touch.get(), "event_matcher_index", DIRECT_90);
        initBool(touch.get(), "is_touch", c.isTouch);
        add(touch.get());
        build();
        // Empties the journal after the node is built and right before the events, so that reports
        // left by an earlier case or by the endTouch above are not counted.
        forget();
        // The parentheses matter: they make c.events copies of the message, where braces would
        // make a list of two numbers.
        block(std::vector<int32_t>(size_t(c.events), cc(0x90, 60, 1)));
        EXPECT_EQ(absolute->received, c.expected);
    }
}

TEST_F(DirectMappingsTest, ButtonsReportTheirPressureAndEventKindsTheirFixedEffect) {
    auto pressure = mapping<core::DirectMidiButtonPressedOrReleasedWithPressureMapping>(
        core::DirectMidiButtonPressedOrReleasedWithPressureMappingClass::getInstance(), button.get(),
        single(DIRECT_B1, EXPR_DATA2, 7).get());
    initBool(pressure.get(), "is_press", true);
    auto release = mapping<core::DirectMidiButtonPressedOrReleasedMapping>(
        core::DirectMidiButtonPressedOrReleasedMappingClass::getInstance(), button.get());
    // is_press is left at its default, and the expected report 5 shows that this means a release.
    // The press above reports as 4.
    initInt(release.get(), "event_matcher_index", DIRECT_90);
    auto setValue = mapping<core::DirectMidiAbsoluteHardwareControlSetValueToMapping>(
        core::DirectMidiAbsoluteHardwareControlSetValueToMappingClass::getInstance(), absolute.get());
    initInt(setValue.get(), "event_matcher_index", DIRECT_90);
    initDouble(setValue.get(), "value_to_set", 0.75);
    // The casts give the three pointers one common type, which the braced list in a range-based
    // for needs.
    for (ModelObject* m : {static_cast<ModelObject*>(pressure.get()), static_cast<ModelObject*>(release.get()),
                           static_cast<ModelObject*>(setValue.get())})
        add(m);
    build();
    // The pressure mapping answers each event at once, so 127 and 0 arrive as 1.0 and 0.0 within
    // one batch instead of just the last. Each event of status 90 then reaches two mappings: the
    // button releases twice at 1.0, and the absolute control takes 0.75 once.
    block({cc(0xB1, 64, 127), cc(0xB1, 64, 0), cc(0x90, 1, 1), cc(0x90, 1, 1)});
    EXPECT_EQ(button->received,
              (Journal{valueReport(4, 1.0), valueReport(4, 0.0), valueReport(5, 1.0), valueReport(5, 1.0)}));
    EXPECT_EQ(absolute->received, (Journal{valueReport(4, 0.75)})) << "the same value again is not reported";
}

TEST_F(DirectMappingsTest, TwoMappingsAcceptingOneEventBothActInListOrder) {
    // The values have opposite signs and still arrive as two reports. Event kinds apply their
    // adjustment directly, whereas gathering them would have given -0.25 or hidden the order.
    for (double adjustment : {0.25, -0.5, 0.0}) {
        auto m = mapping<core::DirectMidiRelativeHardwareControlAdjustValueMapping>(
            core::DirectMidiRelativeHardwareControlAdjustValueMappingClass::getInstance(), relative.get());
        initInt(m.get(), "event_matcher_index", DIRECT_B0);
        initDouble(m.get(), "adjustment", adjustment);
        add(m.get());
    }
    build();
    block({cc(0xB0, 1, 1)});
    EXPECT_EQ(relative->received, (Journal{valueReport(7, 0.25), valueReport(7, -0.5)}))
        << "an adjustment of 0 does nothing";
}

TEST_F(DirectMappingsTest, WithoutPublishedMatchersOrWithIndexesOutsideTheListsNothingActs) {
    auto m = mapping<core::DirectMidiRelativeHardwareControlAdjustValueMapping>(
        core::DirectMidiRelativeHardwareControlAdjustValueMappingClass::getInstance(), relative.get());
    initInt(m.get(), "event_matcher_index", DIRECT_B0);
    initDouble(m.get(), "adjustment", 1.0);
    add(m.get());
    // Three direct matchers are published, with indexes 0 to 2, so -1 and 3 lie just outside at
    // either end.
    for (int32_t index : {-1, 3}) {
        auto outside = mapping<core::DirectMidiAbsoluteHardwareControlAdjustmentMapping>(
            core::DirectMidiAbsoluteHardwareControlAdjustmentMappingClass::getInstance(), absolute.get(),
            single(index, EXPR_DATA2, 7).get());
        add(outside.get());
    }
    build();
    // The adjusting mapping on index 0 proves that the event reached the node, so the silence of
    // the absolute control comes from the indexes and not from an undelivered event.
    block({cc(0xB0, 1, 100)});
    EXPECT_EQ(relative->received.size(), 1u);
    EXPECT_TRUE(absolute->received.empty()) << "no such direct matcher";
    // The matchers are withdrawn while the node lives on. The same event now finds none for the
    // input, so even the mapping with a valid index leaves the count at 1.
    publishDirectMidiInputMatchers(INPUT, nullptr);
    block({cc(0xB0, 1, 100)});
    EXPECT_EQ(relative->received.size(), 1u);
}

// A relative mapping with no steps per rotation, and a matcher whose scale is 0, take nothing: no
// infinity or NaN reaches a control.
TEST_F(DirectMappingsTest, AMappingWithoutAScaleActsOnNothing) {
    // num_steps_for_one_rotation keeps its default here. Raw 100 would decode to 100 - 64 = 36
    // steps, and dividing those by zero steps per rotation would give an infinity.
    auto encoder = mapping<core::DirectMidiRelativeHardwareControlBinOffsetAdjustmentMapping>(
        core::DirectMidiRelativeHardwareControlBinOffsetAdjustmentMappingClass::getInstance(), relative.get(),
        single(DIRECT_B0, EXPR_DATA2, 7).get());
    add(encoder.get());
    // With 0 bits the largest value is 0, so a scaled value would be a division by zero. At 32 and
    // 64 a shift by the full width of a 32-bit or 64-bit integer has no defined result in C++, so
    // these widths need a case of their own.
    for (int32_t bits : {0, 32, 64}) {
        add(mapping<core::DirectMidiAbsoluteHardwareControlAdjustmentMapping>(
                core::DirectMidiAbsoluteHardwareControlAdjustmentMappingClass::getInstance(), absolute.get(),
                single(DIRECT_B0, EXPR_DATA2, bits).get())
                .get());
        add(mapping<core::DirectMidiButtonPressedOrReleasedWithPressureMapping>(
                core::DirectMidiButtonPressedOrReleasedWithPressureMappingClass::getInstance(), button.get(),
                single(DIRECT_B0, EXPR_DATA2, bits).get())
                .get());
    }
    build();
    // Two values are sent because they would fail differently: 100 divided by 0 is an infinity, 0
    // divided by 0 is a NaN.
    block({cc(0xB0, 1, 100), cc(0xB0, 1, 0)});
    EXPECT_TRUE(relative->received.empty());
    EXPECT_TRUE(absolute->received.empty());
    EXPECT_TRUE(button->received.empty());
}

// The audio thread's part allocates nothing: the events with the reports they make, and the node's
// messages, a larger list and returned references included.
TEST_F(DirectMappingsTest, TheAudioThreadsWorkAllocatesNothing) {
    auto encoder = mapping<core::DirectMidiRelativeHardwareControlSignedBitAdjustmentMapping>(
        core::DirectMidiRelativeHardwareControlSignedBitAdjustmentMappingClass::getInstance(), relative.get(),
        single(DIRECT_B0, EXPR_DATA2, 7).get());
    initInt(encoder.get(), "num_steps_for_one_rotation", 8);
    add(encoder.get());
    add(mapping<core::DirectMidiAbsoluteHardwareControlAdjustmentMapping>(
            core::DirectMidiAbsoluteHardwareControlAdjustmentMappingClass::getInstance(), absolute.get(),
            single(DIRECT_B0, EXPR_DATA2, 7).get())
            .get());
    add(mapping<core::DirectMidiButtonPressedOrReleasedWithPressureMapping>(
            core::DirectMidiButtonPressedOrReleasedWithPressureMappingClass::getInstance(), button.get(),
            single(DIRECT_B1, EXPR_DATA2, 7).get())
            .get());
    build();
    // The vector is filled before counting starts because it allocates itself. On the knob, raw 1
    // is +1 step, 70 is 64 - 70 = -6 and 3 is +3. The changes of direction and the end of the
    // batch turn these into three relative reports.
    std::vector<int32_t> const events = {cc(0xB0, 1, 1), cc(0xB0, 1, 70), cc(0xB1, 1, 90), cc(0xB0, 1, 3)};
    enginetest::startCountingAllocationsOnThisThread();
    for (int32_t message : events)
        node->processMidiEvent(engine::MidiEvent{0, message});
    node->finishedProcessingMidiEvents();
    // Counting stops before idle() because delivery writes strings into the journals, and that
    // allocates. The reports themselves are made inside the counted part.
    EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
    idle();
    EXPECT_EQ(relative->received.size(), 3u);
    // 1 and then 70 are gathered, and the press applies 70/127 before it acts. The 3 comes later
    // and is applied at the end of the batch, which makes the second report.
    EXPECT_EQ(absolute->received.size(), 2u) << "the press applied the knob's value first";
    EXPECT_EQ(button->received.size(), 1u);

    // Forty more mappings in one change, so that one add brings a larger list, then all of them removed.
    auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(member(container.get(), "mappings"));
    std::vector<SmartPtr<core::DirectMidiButtonPressedOrReleasedMapping>> more;
    // Does what change() does, but on this thread and in two halves. The edit builds its messages
    // uncounted, as the application may allocate. processQueue() then applies them in the node
    // under the counter, standing in for the audio thread.
    auto applyOnThisThreadCounting = [&](auto const& edit) {
        // The edits find the manager through this current pointer, so it is set before the change
        // opens. It is cleared again before the queue is processed.
        core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        edit();
        manager.endChange();
        core::NodeManager::setCurrent(nullptr);
        enginetest::startCountingAllocationsOnThisThread();
        manager.processQueue();
        EXPECT_EQ(enginetest::stopCountingAllocations(), 0);
        // References the node has let go of come back to this side, and idle() drops them here.
        // Dropping them inside the counted part would put the freeing of objects on the audio
        // thread.
        idle();
    };
    applyOnThisThreadCounting([&] {
        for (int i = 0; i < 40; ++i) {
            more.push_back(mapping<core::DirectMidiButtonPressedOrReleasedMapping>(
                core::DirectMidiButtonPressedOrReleasedMappingClass::getInstance(), button.get()));
            // Adding at the current count appends, which costs one message for each mapping. An
            // insertion further forward would also take out and re-add the mappings behind it.
            list->doAddItem(container.get(), more.back().get(), container->getMappingCount());
        }
    });
    // The three mappings from before plus the forty new ones.
    EXPECT_EQ(node->getMappingCount(), 43u);
    applyOnThisThreadCounting([&] { list->doRemoveAllItems(container.get()); });
    EXPECT_EQ(node->getMappingCount(), 0u);
    // The vector holds one reference to each mapping. A count above 1 would mean that the
    // container, the node or a message still kept one.
    for (auto const& m : more)
        EXPECT_EQ(m->getRefCount(), 1) << "the node's references came back and were dropped";
}

// --- Decodings and matchers ----------------------------------------------------------------------------

TEST(DirectMidiDecodingTest, EachEncodingGivesItsStepCounts) {
    // A plain TEST has no fixture to register the model, and the class definitions are needed
    // right away.
    modeltest::registeredModel();
    using Decoder = core::DirectMidiRelativeHardwareControlAdjustmentMapping;
    // The class definition picks the decoding while the pointer has the type of the common base.
    // The rows below can thus call one virtual method on four kinds.
    auto twos =
        made<Decoder>(core::DirectMidiRelativeHardwareControl2sComplementAdjustmentMappingClass::getInstance(), 1);
    auto offset =
        made<Decoder>(core::DirectMidiRelativeHardwareControlBinOffsetAdjustmentMappingClass::getInstance(), 2);
    auto signedBit =
        made<Decoder>(core::DirectMidiRelativeHardwareControlSignedBitAdjustmentMappingClass::getInstance(), 3);
    auto signedBit2 =
        made<Decoder>(core::DirectMidiRelativeHardwareControlSignedBit2AdjustmentMappingClass::getInstance(), 4);
    struct Row {
        Decoder* decoder;
        uint64_t raw;
        uint64_t largest;
        double steps;
    };
    // With h = (largest + 1) / 2, the rows follow these rules: two's complement subtracts 2h above
    // h (65 - 128 = -63), bin offset subtracts h (65 - 64 = 1), signed bit turns raw above h into
    // h - raw (64 - 65 = -1), and signed bit 2 is its negative. Raw equal to h is the edge: two's
    // complement and signed bit both give +h there.
    Row const rows[] = {
        // 7 bits: h = 64.
        {twos.get(), 1, 127, 1},
        {twos.get(), 63, 127, 63},
        {twos.get(), 64, 127, 64},
        {twos.get(), 65, 127, -63},
        {twos.get(), 127, 127, -1},
        {twos.get(), 0, 127, 0},
        {offset.get(), 64, 127, 0},
        {offset.get(), 65, 127, 1},
        {offset.get(), 127, 127, 63},
        {offset.get(), 63, 127, -1},
        {offset.get(), 0, 127, -64},
        {signedBit.get(), 1, 127, 1},
        {signedBit.get(), 64, 127, 64},
        {signedBit.get(), 65, 127, -1},
        {signedBit.get(), 127, 127, -63},
        {signedBit.get(), 0, 127, 0},
        {signedBit2.get(), 1, 127, -1},
        {signedBit2.get(), 64, 127, -64},
        {signedBit2.get(), 65, 127, 1},
        {signedBit2.get(), 127, 127, 63},
        {signedBit2.get(), 0, 127, 0},
        // 14 bits: h = 8192.
        {twos.get(), 8192, 16383, 8192},
        {twos.get(), 8193, 16383, -8191},
        {twos.get(), 16383, 16383, -1},
        {offset.get(), 8192, 16383, 0},
        {offset.get(), 8193, 16383, 1},
        {offset.get(), 0, 16383, -8192},
        {signedBit.get(), 8192, 16383, 8192},
        {signedBit.get(), 8193, 16383, -1},
        {signedBit.get(), 16383, 16383, -8191},
        {signedBit2.get(), 8192, 16383, -8192},
        {signedBit2.get(), 8193, 16383, 1},
        {signedBit2.get(), 16383, 16383, 8191},
    };
    // Each row runs with two scales, on decoders shared between the rows, so the step count is set
    // anew before each call. The comparisons may be exact because dividing a small whole number by
    // 4 loses nothing in a double.
    for (Row const& row : rows) {
        SCOPED_TRACE(modeltest::text(row.decoder->getDefinition()->getName()) + " " + std::to_string(row.raw) + " of " +
                     std::to_string(row.largest));
        initInt(row.decoder, "num_steps_for_one_rotation", 1);
        EXPECT_EQ(row.decoder->rawValueToRelativeAdjustment(row.raw, row.largest), row.steps);
        initInt(row.decoder, "num_steps_for_one_rotation", 4);
        EXPECT_EQ(row.decoder->rawValueToRelativeAdjustment(row.raw, row.largest), row.steps / 4);
    }
}

class DirectMidiMatcherTest : public ::testing::Test {
protected:
    void SetUp() override { modeltest::registeredModel(); }
    // The value and width a matcher yields for the event, or "none".
    std::string match(core::MidiEventValueMatcher* matcher, int32_t message) {
        // The matchers are passed in by hand, so nothing has to be published here. The width comes
        // out with the value because a sequenced matcher needs it to know how far to shift.
        uint64_t value = 0;
        uint32_t bits = 0;
        if (!matcher->matchValue(engine::MidiEvent{0, message}, value, bits, *matchers))
            return "none";
        return std::to_string(value) + "/" + std::to_string(bits);
    }
    // This runs while the fixture is constructed and so before SetUp registers the model. That
    // works because the matchers and expressions are not model objects.
    SmartPtr<MidiSystem::MidiEventMatchers> matchers = testMatchers();
};

TEST_F(DirectMidiMatcherTest, ASingleMatcherKeepsTheLowBitsOfItsExpression) {
    struct Row {
        int32_t direct, expression, bits, message;
        char const* expected;
    };
    // The two kinds of bad index differ. A missing expression still matches and yields 0, since
    // the event itself was accepted; a missing direct matcher means that nothing accepts the
    // event. The 14-bit value 1 x 128 + 2 = 130 cut to 7 bits leaves 2.
    Row const rows[] = {
        {DIRECT_B0, EXPR_DATA2, 7, cc(0xB0, 7, 0), "0/7"},
        {DIRECT_B0, EXPR_DATA2, 7, cc(0xB0, 7, 127), "127/7"},
        {DIRECT_B0, EXPR_14_BITS, 14, cc(0xB0, 127, 127), "16383/14"},
        {DIRECT_B0, EXPR_14_BITS, 14, cc(0xB0, 0, 0), "0/14"},
        {DIRECT_B0, EXPR_14_BITS, 7, cc(0xB0, 1, 2), "2/7"},
        {DIRECT_B0, 99, 7, cc(0xB0, 1, 2), "0/7"}, // no such expression: 0
        {DIRECT_B1, EXPR_DATA2, 7, cc(0xB0, 1, 2), "none"},
        {-1, EXPR_DATA2, 7, cc(0xB0, 1, 2), "none"},
        {3, EXPR_DATA2, 7, cc(0xB0, 1, 2), "none"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(match(single(row.direct, row.expression, row.bits).get(), row.message), row.expected);
    }
}

TEST_F(DirectMidiMatcherTest, ASequencedMatcherJoinsTwoEventsInEitherOrderOfSignificance) {
    // The first part is 1 and the second 2, each 7 bits wide. With the high bits first that is 1
    // << 7 | 2 = 130, and the other way round 2 << 7 | 1 = 257; the width is 7 + 7 = 14 in both
    // cases.
    for (auto [mostSignificantFirst, expected] : {std::pair{true, "130/14"}, std::pair{false, "257/14"}}) {
        SCOPED_TRACE(mostSignificantFirst);
        auto matcher = sequenced(single(DIRECT_B0, EXPR_DATA2, 7).get(), single(DIRECT_B1, EXPR_DATA2, 7).get(),
                                 mostSignificantFirst);
        EXPECT_EQ(match(matcher.get(), cc(0xB1, 0, 9)), "none") << "a second part alone";
        // "none" covers two situations here: the event before was refused, whereas this one is
        // accepted and stored as the first part. The waiting flag tells them apart.
        EXPECT_EQ(match(matcher.get(), cc(0xB0, 0, 1)), "none");
        EXPECT_TRUE(matcher->isWaitingForSecond());
        // While it waits only the second matcher is asked: another first part is ignored (also in a
        // later block: the waiting state is all there is).
        EXPECT_EQ(match(matcher.get(), cc(0xB0, 0, 5)), "none");
        // Had the 5 replaced the stored 1, the results would be 642 and 261. The completed value
        // also ends the waiting, so the next event has to be a first part again.
        EXPECT_EQ(match(matcher.get(), cc(0xB1, 0, 2)), expected);
        EXPECT_FALSE(matcher->isWaitingForSecond());
    }
    // A sequenced first matcher: the value comes with the third event, the widths added.
    auto inner = sequenced(single(DIRECT_B0, EXPR_DATA2, 7).get(), single(DIRECT_B1, EXPR_DATA2, 7).get(), true);
    // The inner pair gives 130 in 14 bits as the first part of the outer one, and the third event
    // adds 3 in 7 bits: 130 << 7 | 3 = 16643 in 21 bits.
    auto outer = sequenced(inner.get(), single(DIRECT_90, EXPR_DATA2, 7).get(), true);
    EXPECT_EQ(match(outer.get(), cc(0xB0, 0, 1)), "none");
    // The inner matcher completes with this event, but for the outer one that is just its first
    // part, so there is still no value.
    EXPECT_EQ(match(outer.get(), cc(0xB1, 0, 2)), "none");
    EXPECT_EQ(match(outer.get(), cc(0x90, 0, 3)), std::to_string((130 << 7) | 3) + "/21");
}

// --- The container and its node ------------------------------------------------------------------------

// A touch mapping that writes down the events it is given and the batches it ends.
class CountingMapping : public core::DirectMidiHardwareControlTouchOrReleaseMapping {
public:
    // The journal is borrowed and has to outlive the calls made to the mapping. Several mappings
    // write to one journal, which makes the order between them visible.
    explicit CountingMapping(Journal* journal) : mJournal(journal) {}
    // Accepts whatever it is given without asking the matchers, so the journal shows what the node
    // passes on. The message is written in decimal: status B0 alone appears as 176.
    bool processMidiEvent(core::DirectMidiInputMappingsNode&, engine::MidiEvent const& event,
                          MidiSystem::MidiEventMatchers const&) override {
        mJournal->push_back(std::to_string(getManagedObjectId()) + " event " + std::to_string(event.midi));
        return true;
    }
    void finishedProcessingMidiEvents() override { mJournal->push_back(std::to_string(getManagedObjectId()) + " end"); }

private:
    Journal* mJournal;
};

// Uses the touch mapping's class definition, since this subclass has none of its own. The hardware
// control stays unset, so the nodes in these tests also hold mappings without a control.
SmartPtr<CountingMapping> counting(Journal* journal, int32_t id) {
    return modeltest::withDefaults(new CountingMapping(journal),
                                   core::DirectMidiHardwareControlTouchOrReleaseMappingClass::getInstance(), id);
}

// Which mappings the node holds, by object id.
std::vector<int32_t> idsIn(core::DirectMidiInputMappingsNode const& node) {
    // Reading ids instead of pointers lets the node's list and the container's list be compared
    // with one expected vector.
    std::vector<int32_t> ids;
    for (size_t i = 0; i < node.getMappingCount(); ++i)
        ids.push_back(node.getMappingAt(i)->getManagedObjectId());
    return ids;
}
std::vector<int32_t> idsIn(core::DirectMidiInputMappings const& container) {
    std::vector<int32_t> ids;
    for (uint64_t i = 0; i < container.getMappingCount(); ++i)
        ids.push_back(container.getMappingAt(i)->getManagedObjectId());
    return ids;
}

// The container with a node that writes down its messages before applying them.
class JournalingNode : public core::EngineObjectNode {
public:
    // Wraps the real node without owning it, so the wrapper must not receive messages after the
    // real node is gone.
    JournalingNode(core::EngineObject const* object, Journal* journal, core::DirectMidiInputMappingsNode* real)
        : EngineObjectNode(object), mJournal(journal), mReal(real) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string text = std::to_string(message);
        // An add carries the mapping itself, which is written as its object id; other messages are
        // read as carrying an index. The text is complete before the message is passed on, so it
        // does not depend on what the real node does with the argument.
        if (message == core::DirectMidiInputMappingsNode::ADD_MAPPING)
            text += " " + std::to_string(static_cast<ModelObject*>(arguments->getPointer(0))->getManagedObjectId());
        else
            text += " " + std::to_string(arguments->getInt(0));
        mJournal->push_back(text);
        mReal->onMessage(message, arguments);
    }

private:
    Journal* mJournal;
    core::DirectMidiInputMappingsNode* mReal;
};

class JournalingContainer : public core::DirectMidiInputMappings {
public:
    // The container takes the wrapper for its node and sends its messages there, while the node
    // built by the base class sits behind it in real. Lists and capacities are therefore read from
    // real, not from the node the container returned.
    core::EngineObjectNode* doCreateNode() override {
        real.reset(static_cast<core::DirectMidiInputMappingsNode*>(DirectMidiInputMappings::doCreateNode()));
        return new JournalingNode(this, &sent, real.get());
    }
    Journal sent;
    std::unique_ptr<core::DirectMidiInputMappingsNode> real;
};

class DirectMappingsContainerTest : public componenttest::NodeChangeFixture {
protected:
    void SetUp() override {
        NodeChangeFixture::SetUp();
        container =
            modeltest::withDefaults(new JournalingContainer, core::DirectMidiInputMappingsClass::getInstance(), 30);
        // Ids 1 to 3 belong to mappings[0] to mappings[2]. The first is in the list before the
        // node is built and so reaches it without a message; the other two are kept for later
        // edits.
        for (int32_t id = 1; id <= 3; ++id)
            mappings.push_back(counting(&events, id));
        modeltest::addToList(container.get(), "mappings", mappings[0].get());
        change([&] { node.reset(container->createEngineObjectNode()); });
    }
    // The wrapper goes before the node it forwards to. idle() then lets returned references and
    // arguments through before the base fixture is torn down.
    void TearDown() override {
        node.reset();
        container->real.reset();
        idle();
        NodeChangeFixture::TearDown();
    }

    // What the mappings were given, as opposed to container->sent, which holds what the container
    // told its node. It is declared above the mappings because they keep a pointer to it.
    Journal events;
    SmartPtr<JournalingContainer> container;
    std::vector<SmartPtr<CountingMapping>> mappings;
    std::unique_ptr<core::EngineObjectNode> node;
};

TEST_F(DirectMappingsContainerTest, TheNodesListStaysLikeTheContainersThroughEveryChange) {
    auto* list = container->getDefinition()->getPropertyDefinition(String("mappings"));
    auto* mappingsList = static_cast<pindra::core::OneToManyRelationshipDefinition*>(list);
    // The steps build on each other: each starts from the lists the previous one left, so one
    // cannot be moved or removed without working out the later ones again.
    struct Step {
        char const* name;
        std::function<void()> act;
        Journal sent;
        std::vector<int32_t> after;
    };
    // In the expected messages a leading 0 is an add followed by an object id, and a leading 1 is
    // a removal followed by an index. Taking mappings out from the back keeps the lower indexes
    // right while the removals are applied. In the fourth step the caller names index 0 for
    // mapping 2, which sits at 1, and the message carries 1.
    Step const steps[] = {
        {"append", [&] { mappingsList->doAddItem(container.get(), mappings[1].get(), 1); }, {"0 2"}, {1, 2}},
        // The node appends: the later mappings leave its list, last first, and come back behind the new one.
        {"insert at the front",
         [&] { mappingsList->doAddItem(container.get(), mappings[2].get(), 0); },
         {"1 1", "1 0", "0 3", "0 1", "0 2"},
         {3, 1, 2}},
        {"remove the middle",
         [&] { mappingsList->doRemoveItem(container.get(), mappings[0].get(), 1, true); },
         {"1 1"},
         {3, 2}},
        {"a removal whose index does not hold the mapping",
         [&] { mappingsList->doRemoveItem(container.get(), mappings[1].get(), 0, true); },
         {"1 1"},
         {3}},
        {"clear", [&] { mappingsList->doRemoveAllItems(container.get()); }, {"1 0"}, {}},
        {"clear an empty list", [&] { mappingsList->doRemoveAllItems(container.get()); }, {}, {}},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        // Clearing here leaves just this step's messages in the journal. Without it the empty
        // expectation for clearing an empty list could not hold.
        container->sent.clear();
        change(step.act);
        EXPECT_EQ(container->sent, step.sent);
        EXPECT_EQ(idsIn(*container), step.after);
        EXPECT_EQ(idsIn(*container->real), step.after);
    }
    // What the node let go of went back to this thread and was released here: only the test holds them.
    idle();
    for (auto const& m : mappings)
        EXPECT_EQ(m->getRefCount(), 1);
    expectPoolsBack();
}

TEST_F(DirectMappingsContainerTest, TheOnlyMappingRemovedLeavesBothListsEmptyAndAnUnlistedOneIsNotFound) {
    // A mapping that is not listed gives the count, here 1, and not a negative number. Callers
    // have to compare with getMappingCount() before using the result as an index.
    EXPECT_EQ(container->getMappingIndex(mappings[2].get()), 1u) << "the count";
    auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(
        container->getDefinition()->getPropertyDefinition(String("mappings")));
    change([&] { list->doRemoveItem(container.get(), mappings[0].get(), 0, true); });
    EXPECT_EQ(container->sent, (Journal{"1 0"}));
    EXPECT_EQ(container->getMappingCount(), 0u);
    EXPECT_EQ(container->real->getMappingCount(), 0u);
    // A stray index names nothing in the node.
    std::unique_ptr<engine::Arguments> stray(engine::Arguments::createWithInt(4));
    // Sent straight to the real node, past the journal and the container. Index 4 lies beyond the
    // empty list and has to leave it unchanged. The arguments stay owned by this test.
    container->real->onMessage(core::DirectMidiInputMappingsNode::REMOVE_MAPPING, stray.get());
    EXPECT_EQ(container->real->getMappingCount(), 0u);
}

TEST_F(DirectMappingsContainerTest, TheNodesListGrowsOnlyWithRoomMadeByTheContainer) {
    auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(
        container->getDefinition()->getPropertyDefinition(String("mappings")));
    size_t const initial = container->real->getMappingCapacity();
    EXPECT_EQ(initial, core::DirectMidiInputMappings::INITIAL_NODE_CAPACITY);
    std::vector<SmartPtr<CountingMapping>> many;
    // One mapping is already listed, so the pass with i = initial - 1 brings the count to initial
    // + 1 and is the first to need more room. The passes after it check that the larger list is
    // then used.
    for (size_t i = 0; i < initial + 5; ++i) {
        many.push_back(counting(&events, int32_t(100 + i)));
        // Read anew in each pass, since the capacity to compare with changes once the list has
        // been replaced.
        size_t const capacityBefore = container->real->getMappingCapacity();
        change([&] { list->doAddItem(container.get(), many.back().get(), container->getMappingCount()); });
        size_t const count = container->real->getMappingCount();
        // An assertion that ends the test, because the capacity checks below make sense only while
        // both lists have the same length.
        ASSERT_EQ(count, container->getMappingCount());
        if (count <= capacityBefore) {
            EXPECT_EQ(container->real->getMappingCapacity(), capacityBefore) << count;
        } else {
            EXPECT_GE(container->real->getMappingCapacity(), count) << "a list made for it came with the mapping";
        }
    }
    EXPECT_EQ(idsIn(*container->real), idsIn(*container));
    change([&] { list->doRemoveAllItems(container.get()); });
    idle();
    expectPoolsBack();
}

TEST_F(DirectMappingsContainerTest, EveryEventReachesEveryMappingInOrderAndTheBatchEndsOnce) {
    auto* list = static_cast<pindra::core::OneToManyRelationshipDefinition*>(
        container->getDefinition()->getPropertyDefinition(String("mappings")));
    change([&] { list->doAddItem(container.get(), mappings[1].get(), 1); });
    // Set after the node was built, on purpose: the container now says 5 while its node goes on
    // with 0.
    initInt(container.get(), "midi_input_id", INPUT);
    // The node was built for input 0: a node reads its input when it is built.
    EXPECT_EQ(container->real->getMidiInputId(), 0);
    // Published for input 0 to suit the node. This fixture's TearDown does not withdraw matchers,
    // so the test does so itself below; otherwise they would stay published for later tests.
    publishDirectMidiInputMatchers(0, testMatchers());
    // An event goes through the whole list before the next one starts, hence 1, 2 for status B0
    // (176) and then 1, 2 for status 90 (144). The end of the batch comes once for each mapping,
    // in the same order.
    container->real->processMidiEvent(engine::MidiEvent{0, 0xB0});
    container->real->processMidiEvent(engine::MidiEvent{0, 0x90});
    container->real->finishedProcessingMidiEvents();
    publishDirectMidiInputMatchers(0, nullptr);
    releaseRetiredDirectMidiInputMatchers();
    EXPECT_EQ(events, (Journal{"1 event 176", "2 event 176", "1 event 144", "2 event 144", "1 end", "2 end"}));
}

// --- The document root node's drain -----------------------------------------------------------------------

class DirectMappingsDrainTest : public ::testing::Test {
protected:
    // The initialisers depend on the order of the members: the engine takes the raw device pointer
    // and the root node the raw document pointer, so device and document are declared first.
    DirectMappingsDrainTest()
        : device(new rootnodetest::RecordingDevice(2)), engine(device.get()),
          document(rootnodetest::newDocument(false)), root(new core::MavroDocumentNode(document.get())) {
        root->init();
        // The event queue is shared by the whole process, so events left by an earlier test would
        // show up in this one. They are taken out in groups of up to 64 until a call returns none.
        MidiSystem::DirectMidiInputMappingEvent drop[64];
        while (MidiSystem::getDirectMidiInputMappingEvents(drop, 64) > 0) {
        }
        for (int32_t input : {5, 6})
            publishDirectMidiInputMatchers(input, testMatchers());
    }
    // The root node is deleted in the body, while the document and the containers are still alive.
    // They are members and go afterwards, and the nodes below the root were built from them.
    ~DirectMappingsDrainTest() override {
        for (int32_t input : {5, 6})
            publishDirectMidiInputMatchers(input, nullptr);
        releaseRetiredDirectMidiInputMatchers();
        delete root;
    }
    // A container node for the input holding counting mappings with the ids, owned by the root node.
    void container(int32_t input, std::vector<int32_t> const& ids) {
        // Two containers for one input get the same object id, as in the first test below. That
        // does no harm because the drain looks for a container by its input.
        auto owner = made<core::DirectMidiInputMappings>(core::DirectMidiInputMappingsClass::getInstance(), 50 + input);
        initInt(owner.get(), "midi_input_id", input);
        for (int32_t id : ids)
            modeltest::addToList(owner.get(), "mappings", counting(&journal, id).get());
        // The node is given a raw pointer to its container, so the vector keeps the container
        // alive until the root node has been deleted.
        containers.push_back(owner);
        // Adding at the current child count appends, so the nodes stand in the order of the calls.
        // That order decides which of two containers for one input is the first.
        root->addChildNode(core::MavroDocumentNode::DIRECT_MIDI_INPUT_MAPPINGS,
                           new core::DirectMidiInputMappingsNode(owner.get(), 32),
                           root->getChildCount(core::MavroDocumentNode::DIRECT_MIDI_INPUT_MAPPINGS));
    }

    base::core::SmartPtr<rootnodetest::RecordingDevice> device;
    rootnodetest::TestEngine engine;
    SmartPtr<core::MavroDocument> document;
    core::MavroDocumentNode* root;
    std::vector<SmartPtr<core::DirectMidiInputMappings>> containers;
    Journal journal;
};

TEST_F(DirectMappingsDrainTest, EachEventGoesToTheFirstContainerOfItsInputAndEveryContainerEndsTheBatch) {
    container(5, {1});
    container(6, {2});
    container(5, {3}); // a second container of input 5 never hears of it
    // The event for input 7 has no container and is dropped without holding up the one behind it:
    // B2 (178) still reaches mapping 1. Mapping 3 gets no event but does get the end of the batch.
    for (auto [input, message] :
         {std::pair{5, 0xB0}, std::pair{5, 0xB1}, std::pair{6, 0x90}, std::pair{7, 0x80}, std::pair{5, 0xB2}})
        MidiSystem::sendDirectMidiInputMappingEvent(input, message, 0);
    root->processDirectMidiInputMappings();
    EXPECT_EQ(journal,
              (Journal{"1 event 176", "1 event 177", "2 event 144", "1 event 178", "1 end", "2 end", "3 end"}));
}

TEST_F(DirectMappingsDrainTest, WithoutADeliveredEventNoBatchEnds) {
    container(5, {1});
    // Two ways of having nothing to deliver: first an empty queue, then a queue whose one event is
    // for an input without a container. Neither may end a batch, so the journal stays empty after
    // both.
    root->processDirectMidiInputMappings();
    MidiSystem::sendDirectMidiInputMappingEvent(9, 0xB0, 0);
    root->processDirectMidiInputMappings();
    EXPECT_TRUE(journal.empty()) << "an input without a container: dropped";
}

TEST_F(DirectMappingsDrainTest, AFullRingIsDrainedInOneBlockOldestFirst) {
    container(5, {1});
    // The capacity itself is used, so the test follows a change of the ring's size. The queue was
    // emptied in the constructor, which is why this many events fit.
    int32_t const full = int32_t(MidiSystem::DIRECT_MIDI_INPUT_MAPPING_EVENTS_SIZE);
    for (int32_t i = 0; i < full; ++i)
        MidiSystem::sendDirectMidiInputMappingEvent(5, 0xB0 | i << 8, 0);
    root->processDirectMidiInputMappings();
    // Checked first with an assertion because the lines below index into the journal, and a short
    // one would be read past its end.
    ASSERT_GE(journal.size(), size_t(full));
    EXPECT_EQ(journal.front(), "1 event 176");
    EXPECT_EQ(journal.back(), "1 end");
    // Each event carries its number in the bits above the status, so the second is 0xB0 | 1 << 8 =
    // 432. Finding the number full - 1 at the last event's place shows that the order was kept.
    EXPECT_EQ(journal[size_t(full) - 1], "1 event " + std::to_string(0xB0 | (full - 1) << 8));
    // One entry more than there are events means a single end of batch. Draining in several blocks
    // would have added further ends.
    EXPECT_EQ(journal.size(), size_t(full) + 1);
}

// --- The mapped controls' nodes in a document ----------------------------------------------------------

// The container's node keeps the control's node while the controller is in the document, whichever came
// first, and lets go of it in the change that removes the controller: before the controller's node (with
// the control's) can come back and be deleted.
class DirectMappingsControlNodeTest : public directmiditest::DirectMidiDocumentFixture,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(DirectMappingsControlNodeTest, TheContainersNodeKeepsTheControlsNodeOnlyWhileTheControllerIsInTheDocument) {
    bool const controllerFirst = GetParam();
    // The two additions are separate changes so that the first is applied before the second is
    // made. The parameter decides whether the mapping meets an existing control node or has to be
    // linked when the node appears.
    change([&] { controllerFirst ? addController() : addContainer(); });
    change([&] { controllerFirst ? addContainer() : addController(); });
    core::DirectMidiInputMappingsNode* node = containerNode();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(controlNode(), nullptr);
    // Index 0 is the container's single mapping; control nodes are listed by the place of their
    // mapping.
    EXPECT_EQ(node->getControlNodeAt(0), controlNode());
    block(node, 64);
    EXPECT_DOUBLE_EQ(controlNode()->getValue(), 64.0 / 127.0);

    // The application deletes the controller: its last reference goes in the same change.
    change([&] {
        removeController();
        // Dropping the fixture's reference inside the change lets the controller go together with
        // the edit. The control survives through the fixture's own reference.
        controller = nullptr;
    });
    // Applied, the controller's node not yet back on this thread: the container's node holds nothing.
    EXPECT_EQ(node->getControlNodeAt(0), nullptr);
    // Sends an event in the gap where the control's node has been unlinked but may not have been
    // deleted yet. The mapping has to find no node here; the same is tried again after idle(),
    // when the node is gone.
    block(node, 100);
    idle();
    EXPECT_EQ(control->getNode(), nullptr) << "the control's node went with the controller's";
    block(node, 110);
    EXPECT_EQ(node->getControlNodeAt(0), nullptr);

    // The control in a new controller: linked to its new node.
    controller = newController(40, control.get());
    // The container was not touched, yet its mapping has to be linked again. The control has a new
    // node, so a pointer kept from before would not match the one compared here.
    change([&] { addController(); });
    ASSERT_NE(controlNode(), nullptr);
    EXPECT_EQ(node->getControlNodeAt(0), controlNode());
    block(node, 127);
    EXPECT_DOUBLE_EQ(controlNode()->getValue(), 1.0);
}

// Cleared with a second controller after it, the mapped control's controller leaves as a removed one
// does: the container's node lets go of the control's node in the same change, and both controllers'
// nodes (with the control's) leave the document's node.
TEST_P(DirectMappingsControlNodeTest, ClearingTheControllersUnlinksTheirControlsToo) {
    // This control is not named by a mapping. It shows that clearing also takes away nodes the
    // container has nothing to do with.
    auto other = made<core::AbsoluteHardwareControl>(core::AbsoluteHardwareControlClass::getInstance(), 22);
    SmartPtr<core::HardwareController> second = newController(23, other.get());
    change([&] { GetParam() ? addController() : addContainer(); });
    change([&] {
        // The second controller goes in at index 1 behind the mapped one, in the same change, so
        // the list holds both by the time it is cleared.
        GetParam() ? addContainer() : addController();
        documentList("hardware_controllers")->doAddItem(document.get(), second.get(), 1);
    });
    ASSERT_NE(containerNode()->getControlNodeAt(0), nullptr);
    ASSERT_NE(other->getNode(), nullptr);
    // The application clears the list: the controllers' last references go in the same change.
    change([&] {
        documentList("hardware_controllers")->doRemoveAllItems(document.get());
        controller = nullptr;
        second = nullptr;
    });
    // Read before idle(): the unlinking belongs to the applied change and does not wait for the
    // nodes to come back to this thread.
    EXPECT_EQ(containerNode()->getControlNodeAt(0), nullptr);
    EXPECT_EQ(static_cast<core::MavroDocumentNode*>(document->getNode())->getChildCount(core::MavroDocumentNode::HARDWARE_CONTROLLERS), 0u);
    // The event comes while the removed nodes may still be on their way back, when a link left
    // behind would be used.
    block(containerNode(), 100);
    idle();
    EXPECT_EQ(control->getNode(), nullptr) << "the control's node went with its controller's";
    EXPECT_EQ(other->getNode(), nullptr);
}

// Runs the tests with false and with true: the container first, then the controller first.
INSTANTIATE_TEST_SUITE_P(EitherOrder, DirectMappingsControlNodeTest, ::testing::Bool());

// --- The model classes -----------------------------------------------------------------------------------

ClassDefinition* classWithId(int32_t id) {
    return modeltest::registeredModel()->getClassDefinition(id);
}

TEST(DirectMidiModelTest, EventMappingsListTheControlAndTheMatcherIndexFirst) {
    struct Row {
        int32_t classId;
        std::vector<std::string> members; // after the object id
    };
    // A row gives the end of a class's member list, each entry as member id and name. The order is
    // part of what is checked: the control comes before the matcher or its index, and the kind's
    // own value comes last.
    Row const rows[] = {
        {3552, {"10786 hardware_control", "10773 event_matcher_index", "10742 is_touch"}},
        {3559, {"10786 hardware_control", "10773 event_matcher_index", "10765 value_to_set"}},
        {3577, {"10786 hardware_control", "10773 event_matcher_index", "10787 is_press"}},
        {3581, {"10786 hardware_control", "10773 event_matcher_index", "10802 adjustment"}},
        {3558, {"10786 hardware_control", "10784 midi_event_value_matcher"}},
        {3614, {"10786 hardware_control", "10784 midi_event_value_matcher", "10838 is_press"}},
        {3565, {"10786 hardware_control", "10784 midi_event_value_matcher", "10869 num_steps_for_one_rotation"}},
        {3512, {"10670 midi_input_id", "10671 mappings"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.classId);
        std::vector<std::string> all = modeltest::memberList(classWithId(row.classId));
        // Takes as many entries from the end as the row names, which skips the inherited ones
        // before them. The list has to be at least that long, or the start would lie before its
        // beginning.
        std::vector<std::string> tail(all.end() - std::ptrdiff_t(row.members.size()), all.end());
        EXPECT_EQ(tail, row.members);
    }
}

// A mapping of the class naming the control, in one stream with the control first (as the document
// sends them: the controllers before the containers).
std::vector<unsigned char> mappingAfterControl(int32_t mappingClass, int32_t controlClass, double valueToSet = 0.5,
                                               bool withMatcher = true, bool withControl = true) {
    SmartPtr<ModelObject> control = modeltest::withDefaults<ModelObject>(classWithId(controlClass), 21);
    SmartPtr<ModelObject> m = modeltest::withDefaults<ModelObject>(classWithId(mappingClass), 31);
    // Leaving the control or the matcher out keeps the reference null. Writing accepts this, so
    // the refusal can be tested at reading.
    if (withControl)
        modeltest::setOne(m.get(), "hardware_control", control.get());
    // The lookup by name lets one function serve several mapping classes: those without the member
    // are skipped instead of being written through a null definition.
    if (member(m.get(), "value_to_set") != nullptr)
        initDouble(m.get(), "value_to_set", valueToSet);
    if (withMatcher && member(m.get(), "midi_event_value_matcher") != nullptr)
        modeltest::setOne(m.get(), "midi_event_value_matcher", single(0, 1, 7).get());
    return modeltest::bytesOf(m.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
}

TEST(DirectMidiModelTest, ReadingRefusesControlsOfAnotherKindMissingObjectsAndValuesOutOfRange) {
    modeltest::registeredModel();
    enum Outcome { ACCEPTED, WRONG_TYPE, NULL_VALUE, OUT_OF_RANGE };
    struct Row {
        char const* name;
        std::vector<unsigned char> bytes;
        Outcome outcome;
    };
    // The bytes are made while the table is built, so a mapping on the wrong kind of control can
    // be put together and written, and reading is what refuses it. Both ends of the range 0 to 1
    // are accepted, and 1.0000001 is just above it.
    Row const rows[] = {
        {"set-value-to on an absolute control", mappingAfterControl(3559, 3555), ACCEPTED},
        {"set-value-to on a relative control", mappingAfterControl(3559, 3554), WRONG_TYPE},
        {"set-value-to on a button", mappingAfterControl(3559, 3571), WRONG_TYPE},
        {"relative adjustment on a relative control", mappingAfterControl(3562, 3554), ACCEPTED},
        {"relative adjustment on an absolute control", mappingAfterControl(3562, 3555), WRONG_TYPE},
        {"touch on a button", mappingAfterControl(3552, 3571), ACCEPTED},
        {"value 0", mappingAfterControl(3559, 3555, 0.0), ACCEPTED},
        {"value 1", mappingAfterControl(3559, 3555, 1.0), ACCEPTED},
        {"value 1.0000001", mappingAfterControl(3559, 3555, 1.0000001), OUT_OF_RANGE},
        {"no matcher", mappingAfterControl(3558, 3555, 0.5, false), NULL_VALUE},
        {"no control", mappingAfterControl(3552, 3555, 0.5, true, false), NULL_VALUE},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        auto read = [&] {
            return modeltest::registeredModel()->readObject(row.bytes, pindra::core::ReadOptions::ALL_PROPERTIES);
        };
        // EXPECT_THROW needs its exception type at compile time, so the expected outcome cannot
        // simply be a field of the row and is chosen here.
        switch (row.outcome) {
        case ACCEPTED:
            EXPECT_NO_THROW(read());
            break;
        case WRONG_TYPE:
            EXPECT_THROW(read(), pindra::core::UnexpectedObjectTypeException);
            break;
        case NULL_VALUE:
            EXPECT_THROW(read(), pindra::core::NullValueNotAllowedException);
            break;
        case OUT_OF_RANGE:
            EXPECT_THROW(read(), pindra::core::ValueOutOfRangeException);
            break;
        }
    }
    // A sequenced matcher without its second matcher.
    auto matcher = sequenced(single(0, 1, 7).get(), nullptr, true);
    // The first matcher is present and the second null, so the exception can be put down to the
    // missing second one.
    auto const bytes = modeltest::bytesOf(matcher.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
    EXPECT_THROW(modeltest::registeredModel()->readObject(bytes, pindra::core::ReadOptions::ALL_PROPERTIES),
                 pindra::core::NullValueNotAllowedException);
}

TEST(DirectMidiModelDeathTest, AbstractKindsRefuseAllocationAndNoMemberCanBeSet) {
    // In this style the child process runs the test again from the start instead of continuing
    // from a fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    for (int32_t id : {3513, 3551, 3560, 3561, 3573}) {
        SCOPED_TRACE(id);
        // An assertion, because allocating a class that is not abstract would not end the process
        // and the death check after it would mislead.
        ASSERT_TRUE(classWithId(id)->isAbstract());
        EXPECT_DEATH(classWithId(id)->allocate(),
                     "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
    SmartPtr<ModelObject> touch = modeltest::withDefaults<ModelObject>(classWithId(3552), 5);
    auto* isTouch = dynamic_cast<pindra::core::AttributeDefinition*>(member(touch.get(), "is_touch"));
    ASSERT_NE(isTouch, nullptr);
    EXPECT_FALSE(isTouch->isSettable());
    // setValue ends the process, unlike doSetValue in the next test, which prints a refusal and
    // returns. The object is set up outside the statement so that only the set itself can cause
    // the death.
    EXPECT_DEATH(isTouch->setValue(touch.get(), base::core::BoolObject::get(true)),
                 "Illegal state: The value of the is_touch attribute cannot be changed");
}

// The application's change of a member of a mapping or matcher is refused and the value kept: the audio
// thread reads these members without a lock.
TEST(DirectMidiModelTest, TheApplicationsChangeOfAMappingMemberIsRefused) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> setValue = modeltest::withDefaults<ModelObject>(classWithId(3559), 5);
    initDouble(setValue.get(), "value_to_set", 0.25);
    // Capturing starts after the value was initialised, so the text compared below comes from the
    // refused change alone.
    testing::internal::CaptureStderr();
    // The application's way of setting a value, as opposed to initValue above. It has to return
    // normally here, because the test goes on to check the message and the value.
    static_cast<pindra::core::DoubleAttributeDefinition*>(member(setValue.get(), "value_to_set"))
        ->doSetValue(setValue.get(), 0.75);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: The value of the value_to_set attribute cannot be changed\n");
    // The value from before the attempt. 0.25 is exact in a double, so a plain comparison is
    // enough.
    EXPECT_EQ(static_cast<core::DirectMidiAbsoluteHardwareControlSetValueToMapping*>(setValue.get())->getValueToSet(),
              0.25);
}

} // namespace

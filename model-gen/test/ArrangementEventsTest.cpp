// The events of the arrangement: markers, the loop region, value and time-signature events and clips.
// Their classes with ids, parents and member order; their defaults; what every change from the
// application sends to the node (also when the value did not change) and what it leaves in the model;
// the nodes built from the events; beats as beat times; the two codecs.
#include "model-gen/mavro_core/ArrangementAutomationTimelineClass.h"
#include "model-gen/mavro_core/AudioNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/AudioNoteClipEventClass.h"
#include "model-gen/mavro_core/AutomationTimelineClass.h"
#include "model-gen/mavro_core/BoolValueEventClass.h"
#include "model-gen/mavro_core/ClipEventClass.h"
#include "model-gen/mavro_core/CueMarkerClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/EnduringEventClass.h"
#include "model-gen/mavro_core/EnumAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/FadeShape.h"
#include "model-gen/mavro_core/FollowAction.h"
#include "model-gen/mavro_core/IndexedValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueEventClass.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeBase.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipEventClass.h"
#include "model-gen/mavro_core/IntegerValueEventClass.h"
#include "model-gen/mavro_core/LaunchMarkerClass.h"
#include "model-gen/mavro_core/LaunchMode.h"
#include "model-gen/mavro_core/LaunchQuantization.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/mavro_core/NoteClipEventClass.h"
#include "model-gen/mavro_core/NoteOrClipEventClass.h"
#include "model-gen/mavro_core/OnsetEventClass.h"
#include "model-gen/mavro_core/SimpleMarkerEventClass.h"
#include "model-gen/mavro_core/StartMarkerClass.h"
#include "model-gen/mavro_core/StopMarkerClass.h"
#include "model-gen/mavro_core/TempoValueEventClass.h"
#include "model-gen/mavro_core/TemporalEventClass.h"
#include "model-gen/mavro_core/TimeSignatureEventClass.h"
#include "model-gen/mavro_core/TitledCueMarkerClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/mavro_core/ValueEventClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEvent.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/BoolValueEvent.h"
#include "src/main/model-cpp/timeline/BoolValueEventNode.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/CueMarkerNode.h"
#include "src/main/model-cpp/timeline/DecimalValueEventNode.h"
#include "src/main/model-cpp/timeline/EnumAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/IndexedValueEvent.h"
#include "src/main/model-cpp/timeline/IndexedValueEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEvent.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/IntegerValueEvent.h"
#include "src/main/model-cpp/timeline/IntegerValueEventNode.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"
#include "src/main/model-cpp/timeline/LoopRegionEventNode.h"
#include "src/main/model-cpp/timeline/OnsetEvent.h"
#include "src/main/model-cpp/timeline/OnsetEventNode.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"
#include "src/main/model-cpp/timeline/SimpleMarkerEvent.h"
#include "src/main/model-cpp/timeline/StartMarker.h"
#include "src/main/model-cpp/timeline/TempoValueEvent.h"
#include "src/main/model-cpp/timeline/TimeSignatureEvent.h"
#include "src/main/model-cpp/timeline/TimeSignatureEventNode.h"
#include "src/main/model-cpp/timeline/TitledCueMarker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::bytesOf;
using modeltest::memberList;
using modeltest::text;
using modeltest::withDefaults;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
using Journal = std::vector<std::string>;
namespace core = mvr::core;

constexpr int64_t QUARTER = int64_t(1) << 32;

// A message as "<id> <slots>": i int, d double, b bool, t beat time; a fade-event block as "fades".
std::string describe(unsigned int message, engine::Arguments const* arguments) {
    // The stream keeps its default format: six significant digits for doubles and 0 or 1 for
    // bools. So 4.0 is written as d4, -0.3 as d-0.3 and true as b1, and two doubles that differ
    // only beyond the sixth digit look the same in a journal.
    std::ostringstream line;
    line << message;
    // The block is recognised by its argument class before any slot is read. Only its arrival is
    // noted; the tests check what it holds through the node's getFadeEvents. A null argument
    // pointer fails this cast and goes on to the loop.
    if (dynamic_cast<core::PlaybackEventsArguments const*>(arguments) != nullptr)
        return line.str() + " fades";
    // A message without arguments skips the loop and is written as its bare id.
    for (int i = 0; arguments != nullptr && i < arguments->getCount(); ++i) {
        switch (arguments->getSlotType(i)) {
        case engine::Arguments::INT:
            line << " i" << arguments->getInt(i);
            break;
        case engine::Arguments::DOUBLE:
            line << " d" << arguments->getDouble(i);
            break;
        case engine::Arguments::BOOL:
            line << " b" << arguments->getBool(i);
            break;
        case engine::Arguments::BEAT_TIME:
            line << " t" << arguments->getBeatTime(i);
            break;
        default:
            // A slot type that is not handled above leaves its number in the line, so a journal
            // comparison fails on it instead of passing over it.
            line << " type" << arguments->getSlotType(i);
        }
    }
    return line.str();
}

// The real node of the event, writing down every message before it handles it.
template <typename Node>
class Listening final : public Node {
public:
    // Event is deduced from the argument, so one wrapper fits nodes whose constructors take
    // different event classes. The journal is borrowed: it is a field of the event that made the
    // node, so the event has to be alive whenever a message is handled.
    template <typename Event>
    Listening(Event const* event, Journal* journal) : Node(event), mJournal(journal) {}
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        mJournal->push_back(describe(message, arguments));
        // The real handler still runs, which lets a test check both the line in the journal and
        // the state the node ends up in.
        Node::onMessage(message, arguments);
    }

private:
    Journal* mJournal;
};

// An event whose node is a listening one.
template <typename Event, typename Node>
class Heard final : public Event {
public:
    // Replaces the node that the event would make with a listening one; nodeOf gets here through
    // createEngineObjectNode. The cast hides the Heard type, so that the constructor of Listening
    // deduces Event and Node receives the class it was written for.
    core::EngineObjectNode* doCreateNode() override {
        return new Listening<Node>(static_cast<Event const*>(this), &journal);
    }
    // Hands over the lines and leaves the journal empty, so each expectation sees just the
    // messages since the previous take. A test that forgets to take gets the older lines in front
    // of the new ones.
    Journal take() {
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    // Filled by the listening node through a pointer, so it has to stay at the same address for as
    // long as that node lives.
    Journal journal;
};

// As the framework makes one: allocated, bound, every member at its initial value.
template <typename T>
SmartPtr<T> fresh() {
    // The class definitions are used a few lines below, so the model is registered first.
    modeltest::registeredModel();
    // Built by hand because withDefaults starts from a class definition, and a Heard class has
    // none of its own: its getDefinition gives that of the event it derives from.
    SmartPtr<T> object(new T());
    object->afterAllocation();
    // Runs over the properties of the definition, so members inherited from parent classes get
    // their initial values as well. Nothing is sent here, because the object has no node yet.
    for (pindra::core::PropertyDefinition* property : object->getDefinition()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

// Makes the node of an object and passes its ownership to the caller. The result is null when the
// event made a node of another kind, which is how the tests prove the kind. A node of a subclass
// of Node is accepted too, so an exact kind needs a further cast.
template <typename Node>
std::unique_ptr<Node> nodeOf(core::EngineObject* object) {
    return std::unique_ptr<Node>(dynamic_cast<Node*>(object->createEngineObjectNode()));
}

// A 38-byte playback record of the given kind at the given beat time.
std::vector<unsigned char> records(std::vector<uint8_t> const& kinds, size_t extra = 0) {
    // Each record is 38 bytes and starts zeroed. The extra bytes follow the last whole record and
    // form an incomplete one: two kinds with one extra byte give 77 bytes.
    std::vector<unsigned char> bytes(kinds.size() * core::PlaybackNoteEvent::SIZE + extra);
    for (size_t i = 0; i < kinds.size(); ++i) {
        // The position in the list sets the time, so record 0 is at beat 0, record 1 at beat 1 and
        // so on. A test can therefore tell from its time which record survived a filter.
        int64_t const time = int64_t(i) * QUARTER;
        // The time fills the first eight bytes of the record in the machine's own byte order. It
        // is copied with memcpy because records of 38 bytes do not keep an int64_t aligned: the
        // second one starts at offset 38.
        std::memcpy(&bytes[i * core::PlaybackNoteEvent::SIZE], &time, sizeof time);
        // The kind is the single byte right after the time, at offset 8.
        bytes[i * core::PlaybackNoteEvent::SIZE + 8] = kinds[i];
    }
    return bytes;
}

// The base fixture supplies change, idle and expectPoolsBack. A setter that should reach a node is
// called inside change, and the journal and the node are checked after it has returned.
class ArrangementEventsTest : public componenttest::NodeChangeFixture {};

// Pins the schema of the event classes. The expected member lists are built along the inheritance
// chain, each one a copy of its parent's list with the new members at the end, which also fixes
// the order: inherited members come first.
TEST(ArrangementEventClasses, IdsParentsAbstractnessAndMemberOrder) {
    modeltest::registeredModel();
    std::vector<std::string> const temporal = {"14 managed_object_ID", "687 time"};
    std::vector<std::string> enduring = temporal;
    enduring.push_back("38 duration");
    std::vector<std::string> value = temporal;
    // Member ids are unique while names are not. The value classes below each add a member called
    // "value" under an id of their own, such as 655 for decimals and 302 for bools.
    value.insert(value.end(), {"3011 original_event", "3133 preview_index"});
    std::vector<std::string> decimal = value;
    decimal.insert(decimal.end(), {"655 value", "2982 curvature"});
    std::vector<std::string> noteOrClip = enduring;
    noteOrClip.insert(noteOrClip.end(), {"648 content_timeline", "2704 original_event"});
    std::vector<std::string> clip = noteOrClip;
    clip.insert(clip.end(), {"646 name", "1861 should_use_track_color", "1186 follow_action",
                             "3041 use_loop_start_as_quantization_reference", "1187 follow_action_delay",
                             "10309 launch_mode", "2379 launch_quantization"});
    std::vector<std::string> noteClip = clip;
    // By now the list has 15 entries: 3 from enduring_event, 2 from note_or_clip_event, 7 from
    // clip_event and these 3. An instrument clip adds nothing to them, while an audio clip adds 8
    // and ends at 23.
    noteClip.insert(noteClip.end(), {"6669 engine_clip_fade_events", "5897 BPM", "2958 keywords"});
    std::vector<std::string> audioClip = noteClip;
    audioClip.insert(audioClip.end(), {"6471 fade_in_time", "6472 fade_out_time", "6653 fade_in_center_gain",
                                       "6654 fade_out_center_gain", "6712 fade_in_curve_exponent",
                                       "6713 fade_out_curve_exponent", "6655 fade_in_shape", "6656 fade_out_shape"});
    // Takes the list by value, so the shared lists above stay as they are when a row of the table
    // extends one.
    auto with = [](std::vector<std::string> list, std::vector<std::string> const& more) {
        list.insert(list.end(), more.begin(), more.end());
        return list;
    };
    struct Case {
        ClassDefinition* definition;
        char const* name;
        int32_t id;
        char const* parent;
        bool abstract;
        std::vector<std::string> members;
    };
    // One row for each class: definition, name, id, parent, abstractness and full member list. A
    // new member in a parent class has to show up in the rows of all its descendants, which
    // happens by itself when it is added to the matching list above.
    Case const cases[] = {
        {core::TemporalEventClass::getInstance(), "temporal_event", 274, "engine_object", true, temporal},
        {core::EnduringEventClass::getInstance(), "enduring_event", 25, "temporal_event", true, enduring},
        {core::CueMarkerClass::getInstance(), "cue_marker", 620, "temporal_event", true, temporal},
        {core::StartMarkerClass::getInstance(), "start_marker", 617, "cue_marker", false, temporal},
        {core::StopMarkerClass::getInstance(), "stop_marker", 616, "cue_marker", false, temporal},
        {core::LaunchMarkerClass::getInstance(), "launch_marker", 770, "cue_marker", false, temporal},
        {core::TitledCueMarkerClass::getInstance(), "titled_cue_marker", 614, "launch_marker", false,
         with(temporal, {"2443 name"})},
        {core::SimpleMarkerEventClass::getInstance(), "simple_marker_event", 279, "temporal_event", false, temporal},
        {core::LoopRegionClass::getInstance(), "loop_region", 88, "enduring_event", false, enduring},
        {core::ValueEventClass::getInstance(), "value_event", 156, "temporal_event", true, value},
        {core::DecimalValueEventClass::getInstance(), "decimal_value_event", 264, "value_event", false, decimal},
        {core::TempoValueEventClass::getInstance(), "tempo_value_event", 903, "decimal_value_event", false, decimal},
        {core::BoolValueEventClass::getInstance(), "bool_value_event", 125, "value_event", false,
         with(value, {"302 value"})},
        {core::IntegerValueEventClass::getInstance(), "integer_value_event", 1167, "value_event", false,
         with(value, {"4732 value"})},
        {core::IndexedValueEventClass::getInstance(), "indexed_value_event", 106, "value_event", false,
         with(value, {"251 value"})},
        {core::TimeSignatureEventClass::getInstance(), "time_signature_event", 96, "value_event", false,
         with(value, {"227 value", "7319 measure", "7497 ticks", "7362 numerator", "7371 sub_numerator_1",
                      "7372 sub_numerator_2", "7373 sub_numerator_3", "7374 sub_numerator_4", "7363 denominator",
                      "7364 tick_rate"})},
        {core::OnsetEventClass::getInstance(), "onset_event", 515, "temporal_event", false,
         with(temporal, {"1795 intensity"})},
        {core::NoteOrClipEventClass::getInstance(), "note_or_clip_event", 255, "enduring_event", true, noteOrClip},
        {core::ClipEventClass::getInstance(), "clip_event", 252, "note_or_clip_event", true, clip},
        {core::NoteClipEventClass::getInstance(), "note_clip_event", 208, "clip_event", true, noteClip},
        {core::AudioNoteClipEventClass::getInstance(), "audio_note_clip_event", 238, "note_clip_event", false,
         audioClip},
        {core::InstrumentNoteClipEventClass::getInstance(), "instrument_note_clip_event", 71, "note_clip_event", false,
         noteClip},
    };
    for (Case const& c : cases) {
        // Adds the class name to every failure in this pass, as the same checks run for all rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.definition->getName()), c.name);
        EXPECT_EQ(c.definition->getId(), c.id);
        // A fatal check, since the next line dereferences the parent.
        ASSERT_NE(c.definition->getParentClass(), nullptr);
        EXPECT_EQ(text(c.definition->getParentClass()->getName()), c.parent);
        EXPECT_EQ(c.definition->isAbstract(), c.abstract);
        EXPECT_FALSE(c.definition->hasDefaultConstructor());
        EXPECT_EQ(memberList(c.definition), c.members);
        // Relationships fail the cast and are skipped. Of the attributes, the one with id 14,
        // managed_object_ID, has to be observable and the others must not be, while all of them
        // have to be settable.
        for (auto const& member : c.definition->getMemberDefinitions())
            if (auto* attribute = dynamic_cast<pindra::core::AttributeDefinition*>(member.get())) {
                EXPECT_EQ(attribute->isObservable(), member->getId() == 14) << text(member->getName());
                EXPECT_TRUE(attribute->isSettable()) << text(member->getName());
            }
        // Allocating an abstract class ends the process, as the death test below shows, so this is
        // tried with the concrete rows only.
        if (!c.abstract) {
            SmartPtr<ModelObject> object(c.definition->allocate());
            EXPECT_EQ(object->getDefinition(), c.definition);
        }
    }
    // The narrowed content timeline keeps its id; only its target class changes.
    auto const* narrowed = core::AudioNoteClipEventClass::getInstance()->getContentTimelineRelationshipDefinition();
    // Id 648 is the content_timeline that note_or_clip_event declares. The expected list of the
    // audio clip has it once, so the subclass replaces the inherited relationship and does not add
    // a second one.
    EXPECT_EQ(narrowed->getId(), 648);
    EXPECT_EQ(text(narrowed->getToClass()->getName()), "audio_note_clip_content_timeline");
    EXPECT_EQ(text(core::InstrumentNoteClipEventClass::getInstance()
                       ->getContentTimelineRelationshipDefinition()
                       ->getToClass()
                       ->getName()),
              "instrument_note_clip_content_timeline");
}

TEST(ArrangementEventClassesDeathTest, AbstractEventsCannotBeAllocated) {
    // In this style the child process runs the test again from its start instead of continuing
    // from a bare fork, which matters when the process already has other threads. The model is
    // therefore registered in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    // The casts give the braced list one common element type; without them the three different
    // class types could not be deduced as one list.
    for (ClassDefinition* definition : {static_cast<ClassDefinition*>(core::CueMarkerClass::getInstance()),
                                        static_cast<ClassDefinition*>(core::TemporalEventClass::getInstance()),
                                        static_cast<ClassDefinition*>(core::EnduringEventClass::getInstance())})
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
}

// Pins the initial values that a new event has before anything sets them. Where a value is wrong
// here, files that leave the member out would also read differently.
TEST(ArrangementEventDefaults, NewClipsMarkersAndEvents) {
    modeltest::registeredModel();
    auto clip = withDefaults<core::AudioNoteClipEvent>(core::AudioNoteClipEventClass::getInstance());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->getLaunchMode(), core::LaunchMode::PLAY_WITH_QUANTIZATION);
    EXPECT_EQ(clip->getLaunchQuantization(), core::LaunchQuantization::DEFAULT);
    EXPECT_EQ(clip->getFollowAction(), core::FollowAction::STOP);
    EXPECT_EQ(clip->getFollowActionDelay(), 0.0);
    EXPECT_FALSE(clip->getUseLoopStartAsQuantizationReference());
    EXPECT_TRUE(clip->getShouldUseTrackColor());
    EXPECT_EQ(text(clip->getName()), "");
    // The initial tempo is -1.0 and not 0.0, so code that reads it has to expect a negative number
    // for a clip that was never given one.
    EXPECT_EQ(clip->getBPM(), -1.0);
    EXPECT_EQ(text(clip->getKeywords()), "");
    EXPECT_TRUE(clip->getEngineClipFadeEvents().empty());
    EXPECT_EQ(clip->getContentTimeline(), nullptr);
    EXPECT_EQ(clip->getOriginalEvent(), nullptr);
    // No fades: times 0, centre gains and curve exponents 1, slopes.
    for (double v : {clip->getFadeInTime(), clip->getFadeOutTime()})
        EXPECT_EQ(v, 0.0);
    for (double v : {clip->getFadeInCenterGain(), clip->getFadeOutCenterGain(), clip->getFadeInCurveExponent(),
                     clip->getFadeOutCurveExponent()})
        EXPECT_EQ(v, 1.0);
    EXPECT_EQ(clip->getFadeInShape(), core::FadeShape::SLOPE);
    EXPECT_EQ(clip->getFadeOutShape(), core::FadeShape::SLOPE);
    // The attribute keeps its upper-case name, unlike most members of these classes.
    EXPECT_EQ(text(core::NoteClipEventClass::getInstance()->getBPMAttributeDefinition()->getName()), "BPM");

    // 4/4 at tick rate 16, but "value" itself has no default and starts at 0 until it is set.
    auto signature = withDefaults<core::TimeSignatureEvent>(core::TimeSignatureEventClass::getInstance());
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->getNumerator(), 4);
    EXPECT_EQ(signature->getSubNumerator1(), 4);
    EXPECT_EQ(signature->getSubNumerator2(), 0);
    EXPECT_EQ(signature->getSubNumerator3(), 0);
    EXPECT_EQ(signature->getSubNumerator4(), 0);
    EXPECT_EQ(signature->getDenominator(), 4);
    EXPECT_EQ(signature->getTickRate(), 16);
    EXPECT_EQ(signature->getMeasure(), 0);
    EXPECT_EQ(signature->getTicks(), 0);
    // The packed value and the unpacked fields do not agree in a new event: this one is 0 while
    // the numerator and denominator already say 4/4. Setting one side does not fill in the other.
    EXPECT_EQ(signature->getValue(), 0);
    EXPECT_EQ(core::TimeSignatureEventClass::getInstance()->getValueAttributeDefinition()->getDefaultValue(), nullptr);
    // The unpacked defaults are the engine's default signature.
    engine::TimeSignature const packed(0x10000024);
    EXPECT_EQ(packed.getNumerator(), signature->getNumerator());
    EXPECT_EQ(packed.getDenominator(), signature->getDenominator());

    auto decimal = withDefaults<core::DecimalValueEvent>(core::DecimalValueEventClass::getInstance());
    EXPECT_EQ(decimal->getPreviewIndex(), -1);
    EXPECT_EQ(decimal->getCurvature(), 0.0);
    EXPECT_EQ(decimal->getValue(), 0.0);
    auto* curvature = core::DecimalValueEventClass::getInstance()->getCurvatureAttributeDefinition();
    // The limits come back as value objects, so they are compared through their text with a Double
    // of the expected number. The curvature runs from -1.0 to 1.0.
    EXPECT_EQ(text(curvature->getMinValue()->asString()), text(base::core::Double(-1.0).asString()));
    EXPECT_EQ(text(curvature->getMaxValue()->asString()), text(base::core::Double(1.0).asString()));
    EXPECT_EQ(withDefaults<core::OnsetEvent>(core::OnsetEventClass::getInstance())->getIntensity(), 1.0);
    EXPECT_EQ(text(withDefaults<core::TitledCueMarker>(core::TitledCueMarkerClass::getInstance())->getName()), "");
}

TEST_F(ArrangementEventsTest, TimeAndDurationChangesAlwaysReachTheNodeAsBeatTimes) {
    // Heard wraps the loop region, so its node writes down each message that the changes below
    // cause.
    auto region = fresh<Heard<core::LoopRegion, core::LoopRegionEventNode>>();
    // These are set before the node exists, so they reach it through its constructor and not as
    // messages. That is why the first take below holds a single line.
    region->doSetTime(4.0);
    region->doSetDuration(8.0);
    auto node = nodeOf<core::LoopRegionEventNode>(region.get());
    ASSERT_TRUE(node);
    // 4.0 beats times 4294967296 is 17179869184, and the duration of 8.0 becomes 34359738368. The
    // effective start equals the time here.
    EXPECT_EQ(node->getTime(), 17179869184);
    EXPECT_EQ(node->getEffectiveStartTime(), 17179869184);
    EXPECT_EQ(node->getDuration(), 34359738368);

    change([&] { region->doSetTime(4.0); });
    // Message 0 carries the time as a double; the conversion to beat time happens in the node.
    EXPECT_EQ(region->take(), Journal{"0 d4"}) << "an unchanged time still travels";
    change([&] { region->doSetTime(1.5); });
    change([&] { region->doSetTime(-0.3); });
    EXPECT_EQ(region->take(), (Journal{"0 d1.5", "0 d-0.3"}));
    // -0.3 times 4294967296 is -1288490188.8. Cutting off the fraction gives -1288490188, where
    // rounding down would give -1288490189.
    EXPECT_EQ(node->getTime(), -1288490188) << "truncated toward zero";
    change([&] { region->doSetDuration(8.0); });
    EXPECT_EQ(region->take(), (Journal{"1 d8", "1 d8"})) << "a loop region sends its duration twice";
    change([&] { region->doSetDuration(2.5); });
    EXPECT_EQ(region->take(), (Journal{"1 d2.5", "1 d2.5"}));
    EXPECT_EQ(node->getDuration(), 10737418240);
    // Puts the node back to 8.0, a value different from the 2.0 that the engine side reports next.
    // Otherwise the check that the node kept its duration would prove nothing.
    change([&] { region->doSetDuration(8.0); });
    // Throws away the lines of this change, so that the check for an empty journal below covers
    // the report alone.
    region->take();

    // The engine reporting to the application: stored and queued, the node stays.
    std::vector<std::string> const sent = documenttest::sentBy(region.get(), [&](pindra::client::Client*) {
        // The setters without "do" are the engine's side. They store the value in the model and
        // send it to the client, but post nothing to the node, in contrast to doSetTime and
        // doSetDuration above.
        region->setTime(1.5);
        region->setDuration(2.0);
    });
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(region->getTime(), 1.5);
    EXPECT_EQ(region->getDuration(), 2.0);
    EXPECT_EQ(node->getTime(), -1288490188);
    EXPECT_EQ(node->getDuration(), 34359738368);
    EXPECT_TRUE(region->take().empty());
    // The node goes before the pools are checked, as it does in the other tests that end with this
    // call.
    node.reset();
    expectPoolsBack();
}

// Each event is asked for its node after its values are set, so the node's state shows what its
// constructor copies from the event. No listening wrapper is used, because messages play no part
// here.
TEST_F(ArrangementEventsTest, EachEventBuildsItsKindOfNode) {
    auto marker = withDefaults<core::TitledCueMarker>(core::TitledCueMarkerClass::getInstance());
    marker->doSetTime(2.0);
    auto markerNode = nodeOf<core::CueMarkerNode>(marker.get());
    ASSERT_TRUE(markerNode);
    EXPECT_EQ(markerNode->getTime(), 2 * QUARTER);
    // A cue marker has no duration member, and its node answers 0.
    EXPECT_EQ(markerNode->getDuration(), 0);
    auto start = withDefaults<core::StartMarker>(core::StartMarkerClass::getInstance());
    EXPECT_TRUE(nodeOf<core::CueMarkerNode>(start.get()));
    auto simple = withDefaults<core::SimpleMarkerEvent>(core::SimpleMarkerEventClass::getInstance());
    simple->doSetTime(0.5);
    auto simpleNode = nodeOf<core::EventNode>(simple.get());
    ASSERT_TRUE(simpleNode);
    EXPECT_EQ(simpleNode->getTime(), QUARTER / 2);
    // The EventNode asked for above would also match a derived node, so this cast makes sure that
    // a simple marker does not get a cue marker's node.
    EXPECT_EQ(dynamic_cast<core::CueMarkerNode*>(simpleNode.get()), nullptr);
    auto region = withDefaults<core::LoopRegion>(core::LoopRegionClass::getInstance());
    EXPECT_TRUE(nodeOf<core::LoopRegionEventNode>(region.get()));
    auto onset = withDefaults<core::OnsetEvent>(core::OnsetEventClass::getInstance());
    EXPECT_TRUE(nodeOf<core::OnsetEventNode>(onset.get()));
    // A tempo event has no node class of its own here; it uses that of a decimal value, and the
    // 120.0 arrives unchanged.
    auto tempo = withDefaults<core::TempoValueEvent>(core::TempoValueEventClass::getInstance());
    tempo->doSetValue(120.0);
    auto tempoNode = nodeOf<core::DecimalValueEventNode>(tempo.get());
    ASSERT_TRUE(tempoNode);
    EXPECT_EQ(tempoNode->getValue(), 120.0);

    auto flag = withDefaults<core::BoolValueEvent>(core::BoolValueEventClass::getInstance());
    flag->doSetValue(true);
    auto flagNode = nodeOf<core::BoolValueEventNode>(flag.get());
    ASSERT_TRUE(flagNode);
    EXPECT_TRUE(flagNode->getValue());
    auto count = withDefaults<core::IntegerValueEvent>(core::IntegerValueEventClass::getInstance());
    count->doSetValue(-7);
    auto countNode = nodeOf<core::IntegerValueEventNode>(count.get());
    ASSERT_TRUE(countNode);
    EXPECT_EQ(countNode->getValue(), -7);

    auto signature = withDefaults<core::TimeSignatureEvent>(core::TimeSignatureEventClass::getInstance());
    signature->doSetTime(3.0);
    signature->doSetValue(0x10000024);
    signature->doSetMeasure(2);
    signature->doSetTicks(48);
    auto signatureNode = nodeOf<core::TimeSignatureEventNode>(signature.get());
    ASSERT_TRUE(signatureNode);
    EXPECT_EQ(signatureNode->getTime(), 3 * QUARTER);
    // The node keeps the position twice, as the time of the event and as the start time of the
    // signature. Both come from the same 3.0 and have to agree.
    EXPECT_EQ(signatureNode->getStartTime(), 3 * QUARTER);
    EXPECT_EQ(signatureNode->getValue(), 0x10000024);
    EXPECT_EQ(signatureNode->getStartMeasure(), 2);
    EXPECT_EQ(signatureNode->getStartTicks(), 48);
}

// Goes through the value events one by one. Message 4 carries the value, with a slot type that
// depends on the event: double, bool or int. Members that the node has no use for leave the
// journal empty.
TEST_F(ArrangementEventsTest, ValueEventsSendTheirValuesAndKeepTheRestInTheModel) {
    auto decimal = fresh<Heard<core::DecimalValueEvent, core::DecimalValueEventNode>>();
    auto decimalNode = nodeOf<core::DecimalValueEventNode>(decimal.get());
    // Three setters in one change give just two lines, in the order of the calls. The value 0.0 is
    // sent though it equals the initial value, and the preview index is missing because it stays
    // in the model.
    change([&] {
        decimal->doSetValue(0.0);
        decimal->doSetCurvature(-0.5);
        decimal->doSetPreviewIndex(3);
    });
    EXPECT_EQ(decimal->take(), (Journal{"4 d0", "6 d-0.5"}));
    EXPECT_EQ(decimalNode->getCurvature(), -0.5);
    EXPECT_EQ(decimal->getPreviewIndex(), 3);
    auto tempo = fresh<Heard<core::TempoValueEvent, core::DecimalValueEventNode>>();
    auto tempoNode = nodeOf<core::DecimalValueEventNode>(tempo.get());
    change([&] {
        tempo->doSetValue(90.0);
        tempo->doSetCurvature(0.25);
    });
    EXPECT_EQ(tempo->take(), (Journal{"4 d90", "6 d0.25"})) << "a tempo point is a decimal point";
    EXPECT_EQ(tempoNode->getValue(), 90.0);

    auto flag = fresh<Heard<core::BoolValueEvent, core::BoolValueEventNode>>();
    auto flagNode = nodeOf<core::BoolValueEventNode>(flag.get());
    change([&] { flag->doSetValue(true); });
    change([&] { flag->doSetValue(true); });
    EXPECT_EQ(flag->take(), (Journal{"4 b1", "4 b1"}));
    EXPECT_TRUE(flagNode->getValue());

    auto count = fresh<Heard<core::IntegerValueEvent, core::IntegerValueEventNode>>();
    auto countNode = nodeOf<core::IntegerValueEventNode>(count.get());
    change([&] { count->doSetValue(0); });
    // The smallest int is written as a subtraction because 2147483648 does not fit into an int
    // before the minus sign is applied.
    change([&] { count->doSetValue(-2147483647 - 1); });
    EXPECT_EQ(count->take(), (Journal{"4 i0", "4 i-2147483648"}));
    EXPECT_EQ(countNode->getValue(), -2147483647 - 1);

    auto onset = fresh<Heard<core::OnsetEvent, core::OnsetEventNode>>();
    auto onsetNode = nodeOf<core::OnsetEventNode>(onset.get());
    // The node of an onset exists while this runs, so an empty journal means that the setter posts
    // nothing, not that nobody was there to receive it.
    change([&] { onset->doSetIntensity(0.25); });
    EXPECT_TRUE(onset->take().empty()) << "the intensity stays in the model";
    EXPECT_EQ(onset->getIntensity(), 0.25);

    auto marker = fresh<Heard<core::TitledCueMarker, core::CueMarkerNode>>();
    auto markerNode = nodeOf<core::CueMarkerNode>(marker.get());
    change([&] { marker->doSetName(String("Chorus")); });
    EXPECT_TRUE(marker->take().empty()) << "a name never reaches the node";
    EXPECT_EQ(text(marker->getName()), "Chorus");
    // All nodes of this test are destroyed by hand, because they would otherwise live to the end
    // of the scope, after the pool check.
    markerNode.reset();
    onsetNode.reset();
    countNode.reset();
    flagNode.reset();
    tempoNode.reset();
    decimalNode.reset();
    expectPoolsBack();
}

// Message ids belong to the kind of node, not to the whole engine. Here 5 is the start time, 6 the
// measure and 7 the ticks, while 6 is the curvature for a decimal event and the launch
// quantization for a clip.
TEST_F(ArrangementEventsTest, ATimeSignatureEventSendsTimeValueMeasureAndTicks) {
    auto signature = fresh<Heard<core::TimeSignatureEvent, core::TimeSignatureEventNode>>();
    auto node = nodeOf<core::TimeSignatureEventNode>(signature.get());
    change([&] { signature->doSetTime(2.0); });
    // One time change sends two messages: 0 with the double and 5 with the converted beat time,
    // where 2.0 gives 8589934592. Dropping either would leave getTime and getStartTime of the node
    // apart.
    EXPECT_EQ(signature->take(), (Journal{"0 d2", "5 t8589934592"}));
    EXPECT_EQ(node->getTime(), 8589934592);
    EXPECT_EQ(node->getStartTime(), 8589934592);
    change([&] { signature->doSetTime(-0.3); });
    // Both ways of converting cut -0.3 off toward zero, once in the node for message 0 and once
    // before message 5 is sent. If they rounded differently, the two positions would differ by one
    // tick.
    EXPECT_EQ(signature->take(), (Journal{"0 d-0.3", "5 t-1288490188"}));
    EXPECT_EQ(node->getStartTime(), -1288490188);

    // An unchanged value, measure or tick count still travels.
    change([&] {
        signature->doSetValue(0);
        signature->doSetMeasure(0);
        signature->doSetTicks(0);
    });
    EXPECT_EQ(signature->take(), (Journal{"4 i0", "6 i0", "7 i0"}));
    // A packed value that is no signature is stored and sent as it is.
    change([&] {
        signature->doSetValue(-1);
        signature->doSetMeasure(5);
        signature->doSetTicks(96);
    });
    EXPECT_EQ(signature->take(), (Journal{"4 i-1", "6 i5", "7 i96"}));
    EXPECT_EQ(node->getValue(), -1);
    EXPECT_EQ(node->getStartMeasure(), 5);
    EXPECT_EQ(node->getStartTicks(), 96);

    // The unpacked fields are the application's: only the model changes.
    change([&] {
        signature->doSetNumerator(7);
        signature->doSetSubNumerator1(3);
        signature->doSetSubNumerator2(4);
        signature->doSetSubNumerator3(1);
        signature->doSetSubNumerator4(1);
        signature->doSetDenominator(8);
        signature->doSetTickRate(24);
    });
    EXPECT_TRUE(signature->take().empty());
    EXPECT_EQ(signature->getNumerator(), 7);
    EXPECT_EQ(signature->getDenominator(), 8);
    EXPECT_EQ(signature->getTickRate(), 24);
    // The node still has the -1 from before, so new unpacked fields are not packed into the value.
    // Whoever changes the numerator has to set the value as well for the engine to notice.
    EXPECT_EQ(node->getValue(), -1);
    node.reset();
    expectPoolsBack();
}

// An indexed value event inside the automation event timeline of an automation timeline whose value atom
// has items with the ids 10, 20, 30 (positions 0, 1, 2).
class IndexedValueEventTest : public ArrangementEventsTest {
protected:
    // Builds the chain that an id lookup needs: the event in its event timeline, that in the
    // automation timeline, and a value type with three items in a value atom. The atom is left
    // detached from the automation timeline, so that one test can look up ids without it.
    void SetUp() override {
        ArrangementEventsTest::SetUp();
        automation =
            withDefaults<core::ArrangementAutomationTimeline>(core::ArrangementAutomationTimelineClass::getInstance());
        events = withDefaults<core::EnumAutomationEventTimeline>(core::EnumAutomationEventTimelineClass::getInstance());
        core::AutomationTimelineClass::getInstance()->getAutomationEventTimelineRelationshipDefinition()->initValue(
            automation.get(), events.get());
        event = fresh<Heard<core::IndexedValueEvent, core::IndexedValueEventNode>>();
        // Adding the event makes the timeline its parent, which is its way up to the automation
        // timeline.
        events->doAddEvent(event.get(), 0);
        atom = withDefaults<core::IndexedValueAtom>(core::IndexedValueAtomClass::getInstance());
        type = withDefaults<core::IndexedValueTypeBase>(core::IndexedValueTypeClass::getInstance());
        for (int32_t id : {10, 20, 30}) {
            auto item = withDefaults<core::IndexedValueItemBase>(core::IndexedValueItemClass::getInstance());
            item->doSetId(id);
            // Inserting at the current item count appends, so the order of the ids in the loop
            // gives the positions: 10 at 0, 20 at 1 and 30 at 2.
            type->doAddItem(item.get(), type->getItemCount());
        }
        core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
    }
    // Closes the last gap in the chain. It has to run before a lookup or before the node is made,
    // as neither finds an item without the atom.
    void attachAtom() {
        core::AutomationTimelineClass::getInstance()->getValueAtomRelationshipDefinition()->initValue(automation.get(),
                                                                                                      atom.get());
    }

    SmartPtr<core::ArrangementAutomationTimeline> automation;
    SmartPtr<core::EnumAutomationEventTimeline> events;
    SmartPtr<Heard<core::IndexedValueEvent, core::IndexedValueEventNode>> event;
    SmartPtr<core::IndexedValueAtom> atom;
    SmartPtr<core::IndexedValueTypeBase> type;
};

TEST_F(IndexedValueEventTest, TheNodeHoldsThePositionOfTheItemNotItsId) {
    // The lookup starts at the event, so both parents are checked first. A broken chain would
    // otherwise show up below as a puzzling -1.
    ASSERT_EQ(event->getParent(), events.get());
    ASSERT_EQ(events->getParent(), automation.get());
    attachAtom();
    EXPECT_EQ(event->getIndexForId(30), 2);
    EXPECT_EQ(event->getIndexForId(10), 0);
    // An id that no item has gives -1 and is not an error.
    EXPECT_EQ(event->getIndexForId(11), -1);
    // Set before the node exists, so the constructor has to do the translation itself: id 20 is at
    // position 1.
    event->doSetValue(20);
    auto node = nodeOf<core::IndexedValueEventNode>(event.get());
    EXPECT_EQ(node->getIndex(), 1);
    change([&] { event->doSetValue(30); });
    change([&] { event->doSetValue(31); });
    // The setter translates the id before it sends message 4, so 30 travels as 2 and the unknown
    // 31 as -1. The node never sees an id.
    EXPECT_EQ(event->take(), (Journal{"4 i2", "4 i-1"}));
    EXPECT_EQ(event->getValue(), 31) << "the model keeps the id";
    EXPECT_EQ(node->getIndex(), -1);
    node.reset();
}

TEST_F(IndexedValueEventTest, WithoutAValueAtomNoItemMatches) {
    // An item with id 10 does exist in the value type, but nothing leads from the event to it
    // until the atom is attached. The answer is the same -1 as for an unknown id.
    EXPECT_EQ(event->getIndexForId(10), -1);
    auto node = nodeOf<core::IndexedValueEventNode>(event.get());
    EXPECT_EQ(node->getIndex(), -1);
    change([&] { event->doSetValue(10); });
    EXPECT_EQ(event->take(), Journal{"4 i-1"});
    node.reset();
}

// An audio and an instrument clip with their content timelines.
class ClipEventTest : public ArrangementEventsTest {
protected:
    using AudioClip = Heard<core::AudioNoteClipEvent, core::AudioNoteClipEventNode>;

    // Makes the audio clip only; the instrument clip is built in the test that needs it. The
    // content timeline is linked before any test asks for the clip's node, since that node refers
    // to the node of the content.
    void SetUp() override {
        ArrangementEventsTest::SetUp();
        clip = fresh<AudioClip>();
        content =
            withDefaults<core::AudioNoteClipContentTimeline>(core::AudioNoteClipContentTimelineClass::getInstance());
        core::AudioNoteClipEventClass::getInstance()->getContentTimelineRelationshipDefinition()->initValue(
            clip.get(), content.get());
    }

    SmartPtr<AudioClip> clip;
    SmartPtr<core::AudioNoteClipContentTimeline> content;
};

// Sets the values first and makes the node afterwards, so everything checked here went through the
// node's constructor. The empty journal at the end confirms that no message helped.
TEST_F(ClipEventTest, TheNodeStartsFromTheClip) {
    clip->doSetTime(4.0);
    clip->doSetDuration(2.5);
    clip->doSetFollowAction(core::FollowAction::PLAY_NEXT);
    clip->doSetFollowActionDelay(1.5);
    clip->doSetLaunchQuantization(core::LaunchQuantization::QUARTER);
    clip->doSetUseLoopStartAsQuantizationReference(true);
    clip->doSetLaunchMode(core::LaunchMode::CONTINUE_IMMEDIATELY);
    clip->doSetFadeInTime(-0.5);
    clip->doSetEngineClipFadeEvents(records({7, 7, 3}));
    auto node = nodeOf<core::AudioNoteClipEventNode>(clip.get());
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->isInstrumentNoteClip());
    EXPECT_EQ(node->getTime(), 4 * QUARTER);
    // 10 * QUARTER / 4 is 2.5 beats in whole-number arithmetic, which avoids a rounding double in
    // the expectation.
    EXPECT_EQ(node->getDuration(), 10 * QUARTER / 4);
    // A negative fade-in starts the sound before the clip: 4.0 beats minus 0.5 gives an effective
    // start of 3.5 beats, while the time of the node stays at 4.0.
    EXPECT_EQ(node->getEffectiveStartTime(), 4 * QUARTER - QUARTER / 2);
    EXPECT_EQ(node->getFadeIn(), -0.5);
    // The node holds the enum values as plain ints, namely their ids: play-next is 3 here, and
    // below the quarter quantization is 7 and continue-immediately 2.
    EXPECT_EQ(node->getFollowAction(), 3);
    EXPECT_EQ(node->getFollowActionDelay(), 1.5);
    EXPECT_EQ(node->getLaunchQuantization(), 7);
    EXPECT_TRUE(node->useLoopStartAsQuantizationReference());
    EXPECT_EQ(node->getLaunchMode(), 2);
    ASSERT_NE(node->getClipContentTimeline(), nullptr);
    // The clip's node does not make a content node of its own; it points to the one that belongs
    // to the content timeline.
    EXPECT_EQ(node->getClipContentTimeline(), content->getNode());
    EXPECT_EQ(node->getFadeEvents().size(), 2u) << "only the sequencer-value records are fades";
    EXPECT_TRUE(clip->take().empty());
    node.reset();
}

TEST_F(ClipEventTest, LaunchSettingsReachTheNodeOnEveryChange) {
    auto node = nodeOf<core::AudioNoteClipEventNode>(clip.get());
    // Four of these six calls set what the clip already has: the default quantization, the delay
    // 0.0, the false flag and the fade-in 0.0. Their lines in the journal show that the setters do
    // not compare before they send.
    change([&] {
        clip->doSetLaunchQuantization(core::LaunchQuantization::DEFAULT);
        clip->doSetLaunchMode(core::LaunchMode::CONTINUE_IMMEDIATELY);
        clip->doSetFollowAction(core::FollowAction::PLAY_RANDOM_IN_OTHER_BLOCK);
        clip->doSetFollowActionDelay(0.0);
        clip->doSetUseLoopStartAsQuantizationReference(false);
        clip->doSetFadeInTime(0.0);
    });
    // Values travel as their ids: "continue_immediately" is 2 although it is declared second.
    EXPECT_EQ(clip->take(), (Journal{"6 i0", "10 i2", "4 i20", "5 d0", "7 b0", "9 d0"}));
    EXPECT_EQ(node->getLaunchMode(), 2);
    EXPECT_EQ(node->getFollowAction(), 20);
    change([&] { clip->doSetFadeInTime(0.75); });
    change([&] { clip->doSetFadeInTime(0.75); });
    EXPECT_EQ(clip->take(), (Journal{"9 d0.75", "9 d0.75"}));
    EXPECT_EQ(node->getEffectiveStartTime(), 0) << "a positive fade-in does not move the start";
    change([&] { clip->doSetTime(1.0); });
    change([&] { clip->doSetFadeInTime(-0.25); });
    // Now the clip is at beat 1 and its fade-in is -0.25, so the start moves to 0.75 beats, which
    // is 3221225472.
    EXPECT_EQ(node->getEffectiveStartTime(), QUARTER - QUARTER / 4);

    // Stored and reported nowhere in the engine.
    change([&] {
        clip->doSetFadeOutTime(1.0);
        clip->doSetFadeInCenterGain(0.5);
        clip->doSetFadeOutCenterGain(0.5);
        clip->doSetFadeInCurveExponent(2.0);
        clip->doSetFadeOutCurveExponent(2.0);
        clip->doSetFadeInShape(core::FadeShape::S_CURVE);
        clip->doSetFadeOutShape(core::FadeShape::S_CURVE);
        clip->doSetBPM(128.0);
        clip->doSetKeywords(String("drums"));
        clip->doSetName(String("Intro"));
        clip->doSetShouldUseTrackColor(false);
    });
    // Both lines come from the two changes before this block, as the journal was not taken in
    // between. The eleven setters of the block added nothing.
    EXPECT_EQ(clip->take(), (Journal{"0 d1", "9 d-0.25"}));
    EXPECT_EQ(clip->getFadeOutShape(), core::FadeShape::S_CURVE);
    EXPECT_EQ(clip->getBPM(), 128.0);
    EXPECT_FALSE(clip->getShouldUseTrackColor());
    node.reset();
    expectPoolsBack();
}

// Checks how the raw bytes become the node's fade list: they are cut into 38-byte records, an
// incomplete one at the end is dropped, and records of a kind other than 7 are left out.
TEST_F(ClipEventTest, FadeEventsAreWholeSequencerValueRecords) {
    auto node = nodeOf<core::AudioNoteClipEventNode>(clip.get());
    struct Case {
        std::vector<uint8_t> kinds;
        size_t extra;
        size_t fades;
    };
    // 37 bytes are one short of a record and give no fade. 77 bytes give two, with the last byte
    // ignored. Of four records with the kinds 7, 1, 7, 3, two remain. The empty array comes last,
    // after a case with two fades, so it also shows that a new list replaces the old one.
    for (Case const& c : {Case{{}, 37, 0}, Case{{7, 7}, 1, 2}, Case{{7, 1, 7, 3}, 0, 2}, Case{{}, 0, 0}}) {
        std::vector<unsigned char> const bytes = records(c.kinds, c.extra);
        SCOPED_TRACE(bytes.size());
        change([&] { clip->doSetEngineClipFadeEvents(bytes); });
        // The model keeps the bytes exactly as they were set, including the incomplete record and
        // the other kinds. Filtering happens on the way to the node.
        EXPECT_EQ(clip->getEngineClipFadeEvents(), bytes);
        // Fatal, because the code below reads element 1 of the list.
        ASSERT_EQ(node->getFadeEvents().size(), c.fades);
        for (core::PlaybackNoteEvent const& fade : node->getFadeEvents())
            EXPECT_EQ(fade.getKind(), core::PlaybackNoteEvent::SEQUENCER_VALUE);
        if (c.fades == 2) {
            // The second fade is record 1 in the list of two, so it is at beat 1. In 7, 1, 7, 3 it
            // is record 2, so it is at beat 2, and the time shows that the record between them was
            // skipped.
            EXPECT_EQ(node->getFadeEvents()[1].getTime(), c.kinds.size() == 2 ? QUARTER : 2 * QUARTER) << "in order";
        }
        idle();
    }
    node.reset();
    // A list for a clip without a node is never leaked: it is not built, or freed with its message.
    auto orphan = fresh<AudioClip>();
    // Set once inside a change and once directly, so both ways of calling the setter are covered
    // for a clip that never had a node. The pool check at the end would notice a list that was
    // left behind.
    change([&] { orphan->doSetEngineClipFadeEvents(records({7, 7})); });
    orphan->doSetEngineClipFadeEvents(records({7}));
    // 38 bytes are one record, so the second call has replaced the two records of the first in the
    // model.
    EXPECT_EQ(orphan->getEngineClipFadeEvents().size(), 38u);
    idle();
    expectPoolsBack();
}

TEST_F(ClipEventTest, TheEngineAsksForNewFadeEventsAndKeepsItsOwnUntilTheyComeBack) {
    clip->doSetEngineClipFadeEvents(records({7}));
    std::vector<std::string> const sent = documenttest::sentBy(clip.get(), [&](pindra::client::Client*) {
        // This engine-side setter works differently from setTime of the loop region: it does not
        // store the bytes but sends a request, and the model changes when the application answers
        // through doSetEngineClipFadeEvents.
        clip->setEngineClipFadeEvents(records({7, 7}));
    });
    ASSERT_EQ(sent.size(), 1u);
    // rfind with position 0 looks at the start of the text only, so this checks that the message
    // begins with that name.
    EXPECT_EQ(sent[0].rfind("byte_array_value_change_request", 0), 0u) << sent[0];
    EXPECT_EQ(clip->getEngineClipFadeEvents(), records({7}));
}

TEST_F(ClipEventTest, AnInstrumentClipHasNoFadeIn) {
    auto instrument = withDefaults<core::InstrumentNoteClipEvent>(core::InstrumentNoteClipEventClass::getInstance());
    // This local content belongs to the instrument clip and hides the audio content of the
    // fixture.
    auto content = withDefaults<core::InstrumentNoteClipContentTimeline>(
        core::InstrumentNoteClipContentTimelineClass::getInstance());
    core::InstrumentNoteClipEventClass::getInstance()->getContentTimelineRelationshipDefinition()->initValue(
        instrument.get(), content.get());
    instrument->doSetTime(2.0);
    auto node = nodeOf<core::InstrumentNoteClipEventNode>(instrument.get());
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isInstrumentNoteClip());
    // An instrument clip has no fade-in member, so its node answers 0.0 and the effective start is
    // the time itself.
    EXPECT_EQ(node->getFadeIn(), 0.0);
    EXPECT_EQ(node->getEffectiveStartTime(), 2 * QUARTER);
    EXPECT_NE(node->getClipContentTimeline(), nullptr);
    node.reset();
}

// Pins when a setter writes to the model. It does so if the new double is less or greater than the
// old one, so a value that compares as neither leaves the old one in place. This concerns storing
// alone; an unchanged value is still sent to a node.
TEST(ArrangementEventStore, ADoubleIsStoredOnlyWhenLessOrGreater) {
    modeltest::registeredModel();
    auto clip = withDefaults<core::AudioNoteClipEvent>(core::AudioNoteClipEventClass::getInstance());
    double const nan = std::numeric_limits<double>::quiet_NaN();
    clip->doSetFollowActionDelay(nan);
    EXPECT_EQ(clip->getFollowActionDelay(), 0.0) << "NaN is never stored";
    clip->doSetFollowActionDelay(-0.0);
    // 0.0 and -0.0 compare as equal, so the sign bit is the one way to see which of them is
    // stored.
    EXPECT_FALSE(std::signbit(clip->getFollowActionDelay())) << "-0.0 does not replace 0.0";
    clip->doSetFadeInTime(nan);
    EXPECT_EQ(clip->getFadeInTime(), 0.0);
    clip->doSetTime(2.0);
    // Tried after a time other than the default was stored, which shows that NaN keeps the
    // previous value and does not reset it.
    clip->doSetTime(nan);
    EXPECT_EQ(clip->getTime(), 2.0);
    // The tempo starts at -1.0, and -0.0 is greater than that, so it is stored. The 0.0 that
    // follows is neither less nor greater and changes nothing.
    clip->doSetBPM(-0.0);
    clip->doSetBPM(0.0);
    EXPECT_EQ(clip->getBPM(), 0.0);
    EXPECT_TRUE(std::signbit(clip->getBPM())) << "0.0 does not replace -0.0 either";
}

// Gives every required one-to-one relationship that is still empty a new object of its target class, so
// that the object can be written.
void complete(ModelObject* object) {
    for (pindra::core::PropertyDefinition* property : object->getDefinition()->getPropertyDefinitions()) {
        auto* relationship = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(property);
        // Plain attributes, optional relationships and those already filled are left alone. A
        // required one with an abstract target is skipped too, because such a class cannot be
        // allocated.
        if (relationship == nullptr || !relationship->isRequired() || relationship->getValue(object) != nullptr ||
            relationship->getToClass()->isAbstract())
            continue;
        SmartPtr<ModelObject> target = withDefaults<ModelObject>(relationship->getToClass());
        relationship->initValue(object, target.get());
        // The new object can have required relationships of its own, so it is completed in the
        // same way. The recursion ends at objects that have none left to fill.
        complete(target.get());
    }
}

TEST(ArrangementEventCodecs, EveryConcreteEventRoundTrips) {
    pindra::core::Model* model = modeltest::registeredModel();
    std::vector<SmartPtr<ModelObject>> objects;
    // The vector owns the object and the caller gets a plain pointer to it for setting values. The
    // pointer stays valid when the vector grows, since only the smart pointers move.
    auto add = [&](ClassDefinition* definition, int32_t id) {
        objects.push_back(withDefaults<ModelObject>(definition, id));
        return dynamic_cast<core::TemporalEvent*>(objects.back().get());
    };
    // Each of the 15 concrete classes gets an id of its own and at least one value that differs
    // from the default, so a codec that loses a member is noticed.
    add(core::StartMarkerClass::getInstance(), 1)->doSetTime(1.0);
    add(core::StopMarkerClass::getInstance(), 2)->doSetTime(2.0);
    add(core::LaunchMarkerClass::getInstance(), 3)->doSetTime(-0.5);
    static_cast<core::TitledCueMarker*>(add(core::TitledCueMarkerClass::getInstance(), 4))->doSetName(String("Verse"));
    add(core::SimpleMarkerEventClass::getInstance(), 5)->doSetTime(8.0);
    static_cast<core::LoopRegion*>(add(core::LoopRegionClass::getInstance(), 6))->doSetDuration(16.0);
    static_cast<core::DecimalValueEvent*>(add(core::DecimalValueEventClass::getInstance(), 7))->doSetCurvature(0.5);
    static_cast<core::TempoValueEvent*>(add(core::TempoValueEventClass::getInstance(), 8))->doSetValue(140.0);
    static_cast<core::BoolValueEvent*>(add(core::BoolValueEventClass::getInstance(), 9))->doSetValue(true);
    static_cast<core::IntegerValueEvent*>(add(core::IntegerValueEventClass::getInstance(), 10))->doSetValue(-3);
    static_cast<core::IndexedValueEvent*>(add(core::IndexedValueEventClass::getInstance(), 11))->doSetValue(42);
    static_cast<core::TimeSignatureEvent*>(add(core::TimeSignatureEventClass::getInstance(), 12))
        ->doSetValue(0x10000024);
    static_cast<core::OnsetEvent*>(add(core::OnsetEventClass::getInstance(), 13))->doSetIntensity(0.75);
    for (auto [definition, contentClass] :
         {std::pair<ClassDefinition*, ClassDefinition*>{core::AudioNoteClipEventClass::getInstance(),
                                                        core::AudioNoteClipContentTimelineClass::getInstance()},
          {core::InstrumentNoteClipEventClass::getInstance(),
           core::InstrumentNoteClipContentTimelineClass::getInstance()}}) {
        // Thirteen objects exist before the loop, so the clips get the ids 14 and 15. The contents
        // are made after the clip was added and get 114 and 115, clear of the event ids.
        auto* clip = static_cast<core::NoteClipEvent*>(add(definition, int32_t(objects.size()) + 1));
        SmartPtr<ModelObject> content = withDefaults<ModelObject>(contentClass, 100 + int32_t(objects.size()));
        // The relationship of the common base class serves both kinds of clip, so the loop needs
        // no separate code for each.
        core::NoteOrClipEventClass::getInstance()->getContentTimelineRelationshipDefinition()->initValue(clip,
                                                                                                         content.get());
        // A content timeline has required parts that would still be empty, and the clip is written
        // together with its content.
        complete(content.get());
        clip->doSetName(String("Clip"));
        clip->doSetLaunchMode(core::LaunchMode::CONTINUE_IMMEDIATELY);
        clip->doSetEngineClipFadeEvents(records({7}));
        clip->doSetBPM(96.0);
    }
    for (SmartPtr<ModelObject> const& object : objects) {
        SCOPED_TRACE(text(object->getDefinition()->getName()));
        // An exception from a codec becomes a failure with its message, and the loop goes on with
        // the next class.
        try {
            std::vector<unsigned char> const bytes = bytesOf(object.get());
            SmartPtr<ModelObject> fromBytes =
                model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
            ASSERT_TRUE(fromBytes);
            EXPECT_EQ(fromBytes->getDefinition(), object->getDefinition());
            // Compares by writing again: equal bytes mean that the object read back has the same
            // written members, without a list of getters for each class.
            EXPECT_EQ(bytesOf(fromBytes.get()), bytes);
            std::string const json = modeltest::jsonOf(object.get());
            SmartPtr<ModelObject> fromJson =
                modeltest::readJson(object->getDefinition(), json, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
            ASSERT_TRUE(fromJson);
            EXPECT_EQ(modeltest::jsonOf(fromJson.get()), json);
            // Crosses the two codecs: an object read from JSON has to write the same bytes as the
            // original. This finds a member that JSON drops both times, which comparing JSON with
            // JSON would miss.
            EXPECT_EQ(bytesOf(fromJson.get()), bytes);
        } catch (base::core::Exception const& e) {
            ADD_FAILURE() << text(e.getMessage());
        }
    }
}

TEST(ArrangementEventCodecs, TransientTimeSignatureFieldsAreNotWritten) {
    modeltest::registeredModel();
    // Both events get the id 5, so a difference in their bytes can come only from the members that
    // are set below.
    auto plain = withDefaults<core::TimeSignatureEvent>(core::TimeSignatureEventClass::getInstance(), 5);
    auto edited = withDefaults<core::TimeSignatureEvent>(core::TimeSignatureEventClass::getInstance(), 5);
    edited->doSetMeasure(3);
    edited->doSetTicks(12);
    edited->doSetNumerator(7);
    edited->doSetSubNumerator2(3);
    edited->doSetDenominator(8);
    edited->doSetTickRate(24);
    edited->doSetPreviewIndex(2);
    // All members changed so far are transient, so the edited event writes exactly what the
    // untouched one does.
    EXPECT_EQ(bytesOf(edited.get()), bytesOf(plain.get()));
    edited->doSetValue(0x10000024);
    // The counter-check: the packed value is written, so the equality above is not the result of a
    // comparison that overlooks everything.
    EXPECT_NE(bytesOf(edited.get()), bytesOf(plain.get()));
    SmartPtr<ModelObject> read = modeltest::registeredModel()->readObject(
        bytesOf(edited.get()), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* event = dynamic_cast<core::TimeSignatureEvent*>(read.get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getValue(), 0x10000024);
    // The edited event had 7 as its numerator. The object read back has 4, and likewise measure 0
    // instead of 3 and preview index -1 instead of 2, while the packed value came through.
    EXPECT_EQ(event->getNumerator(), 4) << "transient members start at their defaults";
    EXPECT_EQ(event->getMeasure(), 0);
    EXPECT_EQ(event->getPreviewIndex(), -1);
}

} // namespace

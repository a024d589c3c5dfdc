// The timeline classes of the model: their members in wire order with the narrowed targets, the defaults a
// new timeline starts with, the lists of timelines and events, the shared onset timelines mirrored into
// their node, the onset lookup through the document states, and the automation timelines' links to their
// value atom and event timeline.
#include "model-gen/mavro_core/AbsoluteClipAutomationTimelineClass.h"
#include "model-gen/mavro_core/AdditiveClipAutomationTimelineClass.h"
#include "model-gen/mavro_core/ArrangementAutomationTimelineClass.h"
#include "model-gen/mavro_core/ArrangementCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/ArrangementTimelineClass.h"
#include "model-gen/mavro_core/AudioNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/AutomationTimelineClass.h"
#include "model-gen/mavro_core/BoolAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/ClipAutomationSelectorDefinition.h"
#include "model-gen/mavro_core/ClipAutomationTimelineClass.h"
#include "model-gen/mavro_core/ClipCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/ClipEventTimelineClass.h"
#include "model-gen/mavro_core/DecimalValueEventClass.h"
#include "model-gen/mavro_core/DocumentStateClass.h"
#include "model-gen/mavro_core/EnumAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/EventTimelineClass.h"
#include "model-gen/mavro_core/FloatAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/IntegerAutomationEventTimelineClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MultiplicativeClipAutomationTimelineBase.h"
#include "model-gen/mavro_core/MultiplicativeClipAutomationTimelineClass.h"
#include "model-gen/mavro_core/NoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/NoteClipEventTimelineClass.h"
#include "model-gen/mavro_core/OnsetEventTimelineClass.h"
#include "model-gen/mavro_core/SharedOnsetTimelinesClass.h"
#include "model-gen/mavro_core/SharedTimelinesClass.h"
#include "model-gen/mavro_core/StartMarkerBase.h"
#include "model-gen/mavro_core/StartMarkerClass.h"
#include "model-gen/mavro_core/StopMarkerBase.h"
#include "model-gen/mavro_core/StopMarkerClass.h"
#include "model-gen/mavro_core/TimeFormat.h"
#include "model-gen/mavro_core/TimeSignatureTimelineClass.h"
#include "model-gen/mavro_core/TimelineClass.h"
#include "model-gen/mavro_core/TopLevelTimelineClass.h"
#include "model-gen/mavro_core/TrackTimelineClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "pindra/core/RelationshipDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/state/DocumentState.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimeline.h"
#include "src/main/model-cpp/timeline/ArrangementAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/ArrangementTimeline.h"
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/AudioNoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/BoolAutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"
#include "src/main/model-cpp/timeline/CueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/CueMarkerTimelineNode.h"
#include "src/main/model-cpp/timeline/DecimalValueEvent.h"
#include "src/main/model-cpp/timeline/EnumAutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimeline.h"
#include "src/main/model-cpp/timeline/FloatAutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/IntegerAutomationEventTimelineNode.h"
#include "src/main/model-cpp/timeline/OnsetEventTimeline.h"
#include "src/main/model-cpp/timeline/OnsetEventTimelineNode.h"
#include "src/main/model-cpp/timeline/SharedOnsetTimelines.h"
#include "src/main/model-cpp/timeline/SharedOnsetTimelinesNode.h"
#include "src/main/model-cpp/timeline/TimeSignatureTimelineNode.h"
#include "src/main/model-cpp/timeline/TrackTimeline.h"
#include "src/main/model-cpp/timeline/TrackTimelineNode.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using componenttest::make;
using componenttest::makeJournaling;
using modeltest::memberList;
using modeltest::text;
using modeltest::withDefaults;
using pindra::core::ClassDefinition;
using Lines = std::vector<std::string>;

// Takes the first list by value and extends that copy, so a list such as engineObject can be used
// for several rows without growing.
Lines concat(Lines first, Lines const& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Finds a member by its name in the class's member list, which includes inherited members. The
// answer is null both when no member has the name and when the one that has it is not a
// relationship.
pindra::core::RelationshipDefinition* relationship(ClassDefinition* definition, char const* name) {
    for (auto const& member : definition->getMemberDefinitions())
        if (text(member->getName()) == name)
            return dynamic_cast<pindra::core::RelationshipDefinition*>(member.get());
    return nullptr;
}

TEST(TimelineModelTest, MembersFollowTheirParentsInWireOrder) {
    modeltest::registeredModel();
    using namespace mvr::core;
    // `own` lists what a class adds to its parent's members. Without a parent in the row it is the
    // whole list, so such rows include engineObject themselves.
    struct Row {
        ClassDefinition* definition;
        ClassDefinition* parent;
        Lines own;
    };
    Lines const engineObject{"14 managed_object_ID"};
    // Each entry is a member's id and name, in the order of the class's list and not sorted by id:
    // 2447 comes before 1181 in a note clip's content. An empty list states that the class adds
    // nothing; a member it merely narrows is not listed again. A new member has to be entered here
    // at its exact place.
    std::vector<Row> const rows{
        {TimelineClass::getInstance(), nullptr, concat(engineObject, {"509 time_format"})},
        {SharedTimelinesClass::getInstance(), nullptr, concat(engineObject, {"4326 timelines"})},
        {SharedOnsetTimelinesClass::getInstance(), SharedTimelinesClass::getInstance(), {}},
        {TopLevelTimelineClass::getInstance(), TimelineClass::getInstance(), {"2447 cue_marker_timeline"}},
        {ArrangementTimelineClass::getInstance(), TopLevelTimelineClass::getInstance(), {}},
        {EventTimelineClass::getInstance(),
         TimelineClass::getInstance(),
         {"543 events", "3603 engine_shared_memory_helper"}},
        {ClipEventTimelineClass::getInstance(), EventTimelineClass::getInstance(), {}},
        {NoteClipEventTimelineClass::getInstance(), EventTimelineClass::getInstance(), {}},
        {NoteClipContentTimelineClass::getInstance(),
         TopLevelTimelineClass::getInstance(),
         {"1181 absolute_automation_timelines", "2988 additive_automation_timelines",
          "2989 multiplicative_automation_timelines", "641 shuffle", "2368 accent", "7499 time_signature",
          "6639 engine_playback_events", "6640 engine_shared_memory_helper"}},
        {AudioNoteClipContentTimelineClass::getInstance(),
         NoteClipContentTimelineClass::getInstance(),
         {"7510 loop_fade_time"}},
        {OnsetEventTimelineClass::getInstance(), EventTimelineClass::getInstance(), {"9651 engine_lookup_id"}},
        {TrackTimelineClass::getInstance(),
         TimelineClass::getInstance(),
         {"566 title", "568 clip_timeline", "569 automation_timelines"}},
        {AutomationTimelineClass::getInstance(),
         TimelineClass::getInstance(),
         {"2002 value_atom", "1166 automation_event_timeline", "1206 is_enabled"}},
        {ArrangementAutomationTimelineClass::getInstance(), AutomationTimelineClass::getInstance(), {}},
        {AdditiveClipAutomationTimelineClass::getInstance(),
         AutomationTimelineClass::getInstance(),
         {"1305 free_run", "2441 cue_marker_timeline"}},
        {FloatAutomationEventTimelineClass::getInstance(), EventTimelineClass::getInstance(), {}},
        {TimeSignatureTimelineClass::getInstance(), EventTimelineClass::getInstance(), {}},
        {ArrangementCueMarkerTimelineClass::getInstance(),
         EventTimelineClass::getInstance(),
         {"2449 is_loop_enabled", "2450 loop_region"}},
        {ClipCueMarkerTimelineClass::getInstance(),
         EventTimelineClass::getInstance(),
         {"2449 is_loop_enabled", "2450 loop_region", "2444 start_marker", "2445 stop_marker"}},
    };
    for (Row const& row : rows) {
        // The parent's part is read from the parent's actual list, so a mistake in a base class
        // shows up at its own row and not at each descendant's. For the track timeline this gives
        // 14 and 509 from the parent, then 566, 568 and 569.
        Lines const expected = row.parent ? concat(memberList(row.parent), row.own) : row.own;
        EXPECT_EQ(expected, memberList(row.definition)) << text(row.definition->getName());
    }
    // A note clip content timeline's cue markers are those of a clip.
    Lines const noteClip = memberList(NoteClipContentTimelineClass::getInstance());
    // The narrowed cue marker member keeps the id and the third place it has in the top-level
    // timeline; the clip's own members start after it.
    EXPECT_EQ(Lines({"14 managed_object_ID", "509 time_format", "2447 cue_marker_timeline"}),
              Lines(noteClip.begin(), noteClip.begin() + 3));
}

TEST(TimelineModelTest, RedefinedMembersNarrowOnlyTheirTarget) {
    modeltest::registeredModel();
    using namespace mvr::core;
    struct Row {
        ClassDefinition* definition;
        char const* member;
        char const* target;
    };
    // Shows each redefinable member with its general target and with the narrower ones of the
    // derived classes: "events" goes from temporal_event down to, say, onset_event.
    std::vector<Row> const rows{
        {EventTimelineClass::getInstance(), "events", "temporal_event"},
        {NoteClipEventTimelineClass::getInstance(), "events", "note_clip_event"},
        {ClipEventTimelineClass::getInstance(), "events", "clip_event"},
        {OnsetEventTimelineClass::getInstance(), "events", "onset_event"},
        {TimeSignatureTimelineClass::getInstance(), "events", "time_signature_event"},
        {ArrangementCueMarkerTimelineClass::getInstance(), "events", "titled_cue_marker"},
        {ClipCueMarkerTimelineClass::getInstance(), "events", "titled_cue_marker"},
        {SharedTimelinesClass::getInstance(), "timelines", "timeline"},
        {SharedOnsetTimelinesClass::getInstance(), "timelines", "onset_event_timeline"},
        {TopLevelTimelineClass::getInstance(), "cue_marker_timeline", "cue_marker_timeline"},
        {ArrangementTimelineClass::getInstance(), "cue_marker_timeline", "arrangement_cue_marker_timeline"},
        {NoteClipContentTimelineClass::getInstance(), "cue_marker_timeline", "clip_cue_marker_timeline"},
        {TrackTimelineClass::getInstance(), "clip_timeline", "note_clip_event_timeline"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(text(row.definition->getName()) + "." + row.member);
        pindra::core::RelationshipDefinition* definition = relationship(row.definition, row.member);
        ASSERT_NE(nullptr, definition);
        EXPECT_EQ(row.target, text(definition->getToClass()->getName()));
        // Holds for all rows, narrowed or not: a timeline owns these members and they are part of
        // what is kept. A redefinition that lost one of the flags would fail here.
        EXPECT_TRUE(definition->isStrong());
        EXPECT_FALSE(definition->isTransient());
    }
    // Id and role of the narrowed member are those of the general "events", 543 and "event", so
    // narrowing it does not make it a different member.
    EXPECT_EQ(543, relationship(NoteClipEventTimelineClass::getInstance(), "events")->getId());
    EXPECT_EQ("event", text(relationship(NoteClipEventTimelineClass::getInstance(), "events")->getRole()));
    // The value atom lives elsewhere in the document; the timeline only refers to it.
    auto* atom = relationship(AutomationTimelineClass::getInstance(), "value_atom");
    // Not strong means the timeline does not own the atom, in contrast to the members in the rows
    // above.
    EXPECT_FALSE(atom->isStrong());
    EXPECT_TRUE(atom->isTransient());
    EXPECT_TRUE(
        relationship(NoteClipContentTimelineClass::getInstance(), "engine_shared_memory_helper")->isTransient());
}

TEST(TimelineModelTest, NewTimelinesStartWithTheirDefaults) {
    modeltest::registeredModel(); // before the first class definition is asked for
    using namespace mvr::core;
    auto track = withDefaults<TrackTimeline>(TrackTimelineClass::getInstance());
    EXPECT_EQ("Untitled", text(track->getTitle()));
    EXPECT_EQ(0u, track->getAutomationTimelineCount());
    // Asks the definition, not the new object: a track timeline must be given a clip timeline,
    // whereas its automation timelines start as an empty list.
    EXPECT_FALSE(TrackTimelineClass::getInstance()->getClipTimelineRelationshipDefinition()->isOptional());
    EXPECT_EQ(TimeFormat::BEATS, track->getTimeFormat());

    // The casts give the braced list a single element type, without which the loop could not
    // deduce one. The four classes stand for different branches below the common timeline class,
    // which all start in beats.
    for (ClassDefinition* definition :
         {static_cast<ClassDefinition*>(ArrangementTimelineClass::getInstance()),
          static_cast<ClassDefinition*>(OnsetEventTimelineClass::getInstance()),
          static_cast<ClassDefinition*>(AudioNoteClipContentTimelineClass::getInstance()),
          static_cast<ClassDefinition*>(ArrangementAutomationTimelineClass::getInstance())}) {
        auto timeline = withDefaults<Timeline>(definition);
        ASSERT_NE(nullptr, timeline) << text(definition->getName());
        EXPECT_EQ(TimeFormat::BEATS, timeline->getTimeFormat()) << text(definition->getName());
    }

    auto onsets = withDefaults<OnsetEventTimeline>(OnsetEventTimelineClass::getInstance());
    // The id of an onset timeline that has not been given one. The document's lookup answers null
    // for -1, as the lookup test below checks.
    EXPECT_EQ(-1, onsets->getEngineLookupId());
    auto audio = withDefaults<AudioNoteClipContentTimeline>(AudioNoteClipContentTimelineClass::getInstance());
    EXPECT_TRUE(audio->getEnginePlaybackEvents().empty());
    EXPECT_EQ(0.02, audio->getLoopFadeTime());
    EXPECT_TRUE(audio->getShuffle());
    EXPECT_EQ(0.0, audio->getAccent());

    auto automation = withDefaults<ArrangementAutomationTimeline>(ArrangementAutomationTimelineClass::getInstance());
    // A new automation is enabled even though it does not refer to a value atom yet, so code that
    // finds it enabled must still expect a null atom.
    EXPECT_TRUE(automation->getIsEnabled());
    EXPECT_EQ(nullptr, automation->getValueAtom());
    auto cues = withDefaults<CueMarkerTimeline>(ArrangementCueMarkerTimelineClass::getInstance());
    EXPECT_FALSE(cues->getIsLoopEnabled());
    auto additive = withDefaults<ClipAutomationTimeline>(AdditiveClipAutomationTimelineClass::getInstance());
    EXPECT_FALSE(additive->getFreeRun());
    EXPECT_TRUE(additive->getIsEnabled());
}

TEST(TimelineModelTest, EachConcreteTimelineMakesTheNodeOfItsKind) {
    using namespace mvr::core;
    modeltest::registeredModel();
    struct Row {
        ClassDefinition* definition;
        // A plain function pointer is enough, as the lambdas capture nothing. The dynamic_cast
        // also accepts classes derived from the named node and answers false for a null node.
        bool (*isOfKind)(EngineObjectNode*);
    };
#define KIND(Node) [](EngineObjectNode* node) { return dynamic_cast<Node*>(node) != nullptr; }
    // The mapping is not one to one: the absolute, additive and multiplicative clip automations
    // share one node class, and a note clip event timeline uses the general clip event node.
    std::vector<Row> const rows{
        {IntegerAutomationEventTimelineClass::getInstance(), KIND(IntegerAutomationEventTimelineNode)},
        {EnumAutomationEventTimelineClass::getInstance(), KIND(EnumAutomationEventTimelineNode)},
        {BoolAutomationEventTimelineClass::getInstance(), KIND(BoolAutomationEventTimelineNode)},
        {FloatAutomationEventTimelineClass::getInstance(), KIND(FloatAutomationEventTimelineNode)},
        {TimeSignatureTimelineClass::getInstance(), KIND(TimeSignatureTimelineNode)},
        {NoteClipEventTimelineClass::getInstance(), KIND(ClipEventTimelineNode)},
        {OnsetEventTimelineClass::getInstance(), KIND(OnsetEventTimelineNode)},
        {SharedOnsetTimelinesClass::getInstance(), KIND(SharedOnsetTimelinesNode)},
        {ArrangementCueMarkerTimelineClass::getInstance(), KIND(CueMarkerTimelineNode)},
        {ClipCueMarkerTimelineClass::getInstance(), KIND(ClipCueMarkerTimelineNode)},
        {AbsoluteClipAutomationTimelineClass::getInstance(), KIND(ClipAutomationTimelineNode)},
        {AdditiveClipAutomationTimelineClass::getInstance(), KIND(ClipAutomationTimelineNode)},
        {MultiplicativeClipAutomationTimelineClass::getInstance(), KIND(ClipAutomationTimelineNode)},
        {ArrangementAutomationTimelineClass::getInstance(), KIND(ArrangementAutomationTimelineNode)},
        {InstrumentNoteClipContentTimelineClass::getInstance(), KIND(InstrumentNoteClipContentTimelineNode)},
        {AudioNoteClipContentTimelineClass::getInstance(), KIND(AudioNoteClipContentTimelineNode)},
        {TrackTimelineClass::getInstance(), KIND(TrackTimelineNode)},
    };
#undef KIND
    for (Row const& row : rows) {
        auto object = withDefaults<EngineObject>(row.definition);
        ASSERT_NE(nullptr, object) << text(row.definition->getName());
        // The caller owns the hierarchy it asked for. Being declared after the object, the node is
        // destroyed before the model object it points to.
        std::unique_ptr<EngineObjectNode> node(object->createEngineObjectNodeHierarchy());
        EXPECT_TRUE(row.isOfKind(node.get())) << text(row.definition->getName());
        // The expectation above does not stop the test on a null node, hence the check before the
        // access. Null then differs from the object and is reported as a failure.
        EXPECT_EQ(object.get(), node ? node->getModelObject() : nullptr) << text(row.definition->getName());
    }
}

TEST(TimelineModelTest, AnArrangementTimelineNeverHasANode) {
    modeltest::registeredModel(); // before the first class definition is asked for
    auto timeline = withDefaults<mvr::core::ArrangementTimeline>(mvr::core::ArrangementTimelineClass::getInstance());
    // The three answers belong together: the timeline says it needs no node, creating one yields
    // null, and the attempt leaves none attached. Callers that create hierarchies have to cope
    // with that null.
    EXPECT_FALSE(timeline->mustHaveNodeWhenInObjectManager());
    EXPECT_EQ(nullptr, timeline->createEngineObjectNodeHierarchy());
    EXPECT_FALSE(timeline->hasNode());
}

TEST(TimelineModelDeathTest, AbstractTimelinesCannotBeAllocated) {
    // In this style the child process runs the test binary anew up to the death statement instead
    // of just forking, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    using namespace mvr::core;
    for (ClassDefinition* definition : {static_cast<ClassDefinition*>(AutomationTimelineClass::getInstance()),
                                        static_cast<ClassDefinition*>(ClipAutomationTimelineClass::getInstance()),
                                        static_cast<ClassDefinition*>(TimelineClass::getInstance()),
                                        static_cast<ClassDefinition*>(NoteClipContentTimelineClass::getInstance())}) {
        EXPECT_TRUE(definition->isAbstract());
        // Allocating ends the process with this message on the error stream, so abstract classes
        // have to be recognised by isAbstract() beforehand; there is no null result to test for.
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
}

TEST(TimelineModelTest, TheClipAutomationSelectorHasNoValueZero) {
    modeltest::registeredModel();
    auto* selector = mvr::core::ClipAutomationSelectorDefinition::getInstance();
    // The ids start at 1. With a count of 3 and the ids 1, 2 and 3 all present, there is no room
    // for a further value, and a selector of 0 finds no definition.
    EXPECT_EQ(nullptr, selector->getValueDefinitionWithId(0));
    ASSERT_EQ(3u, selector->getValueDefinitionCount());
    for (int32_t ordinal : {1, 2, 3})
        EXPECT_NE(nullptr, selector->getValueDefinitionWithId(ordinal));
}

// An event timeline that counts what its lists announce.
class AnnouncingTimeline : public mvr::core::FloatAutomationEventTimeline {
public:
    // Counts the announcement before passing it on, so the base class still does its own work and
    // the list behaves as usual.
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* relationship) override {
        ++clears;
        FloatAutomationEventTimeline::aboutToRemoveAllItems(relationship);
    }
    int clears = 0;
};

// The node of shared onset timelines writing down the child changes it is given.
class JournalingOnsetsNode : public mvr::core::SharedOnsetTimelinesNode {
public:
    // The journal belongs to the test and is only borrowed here, so it has to outlive the node;
    // the tests declare it first for that reason.
    JournalingOnsetsNode(mvr::core::SharedOnsetTimelines const* timelines, Lines* journal)
        : SharedOnsetTimelinesNode(timelines), mJournal(journal) {}
    void addChildNode(unsigned int type, EngineObjectNode* child, size_t index) override {
        // Written before the base class acts, as "add", the child type and the index. The lines
        // thus give the order in which changes reach the node, whatever it then does with them.
        mJournal->push_back("add " + std::to_string(type) + " " + std::to_string(index));
        SharedOnsetTimelinesNode::addChildNode(type, child, index);
    }
    void removeChildNode(unsigned int type, EngineObjectNode* child, size_t index) override {
        mJournal->push_back("remove " + std::to_string(type) + " " + std::to_string(index));
        SharedOnsetTimelinesNode::removeChildNode(type, child, index);
    }
    void clearChildNodes(unsigned int type) override {
        // Without an index, since a clear concerns all children of the type at once.
        mJournal->push_back("clear " + std::to_string(type));
        SharedOnsetTimelinesNode::clearChildNodes(type);
    }

private:
    Lines* const mJournal;
};

class JournalingOnsets : public mvr::core::SharedOnsetTimelines {
public:
    explicit JournalingOnsets(Lines* journal) : mJournal(journal) {}
    // The hook through which createEngineObjectNodeHierarchy() gets the journaling node in place
    // of the ordinary one. The new node goes to the caller, and the tests hold it in a unique_ptr.
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingOnsetsNode(this, mJournal); }

private:
    Lines* const mJournal;
};

class TimelineListsTest : public componenttest::NodeChangeFixture {
protected:
    // Sets the id through the attribute's definition while the timeline is new, so it is already
    // there when a node is created from it.
    SmartPtr<mvr::core::OnsetEventTimeline> onsets(int32_t id) {
        auto timeline = make<mvr::core::OnsetEventTimeline>(mvr::core::OnsetEventTimelineClass::getInstance());
        mvr::core::OnsetEventTimelineClass::getInstance()->getEngineLookupIdAttributeDefinition()->initValue(
            timeline.get(), id);
        return timeline;
    }
    SmartPtr<mvr::core::DecimalValueEvent> event(double time) {
        auto made = make<mvr::core::DecimalValueEvent>(mvr::core::DecimalValueEventClass::getInstance());
        made->doSetTime(time);
        return made;
    }
};

TEST_F(TimelineListsTest, InsertingAtTheFrontMovesTheOthersUpAndAnAbsentItemIsAtTheCount) {
    auto timeline = makeJournaling<AnnouncingTimeline>();
    // The fourth event, at time 0, goes in at the front, and the fifth is never added, so that it
    // can serve as the absent item.
    std::vector<SmartPtr<mvr::core::DecimalValueEvent>> events{event(1), event(2), event(3), event(0), event(9)};
    for (size_t i = 0; i < 3; ++i)
        timeline->doAddEvent(events[i].get(), i);
    timeline->doAddEvent(events[3].get(), 0);
    ASSERT_EQ(4u, timeline->getEventCount());
    // After the insertion the list holds items 3, 0, 1, 2, which is what (i + 3) % 4 gives for i
    // from 0 to 3.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(i, timeline->getEventIndex(events[(i + 3) % 4].get()));
    timeline->doRemoveEvent(events[3].get(), 0, false);
    // An item that is not in the list is reported at the count, 3 after the removal, and not with
    // a special value. A caller has to compare the result with the count before using it as an
    // index.
    EXPECT_EQ(3u, timeline->getEventIndex(events[4].get()));

    Lines journal;
    auto shared = makeJournaling<JournalingOnsets>(&journal);
    std::vector<SmartPtr<mvr::core::OnsetEventTimeline>> items{onsets(1), onsets(2), onsets(3), onsets(4)};
    for (size_t i = 0; i < 3; ++i)
        shared->doAddTimeline(items[i].get(), i);
    shared->doAddTimeline(items[3].get(), 0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(i, shared->getTimelineIndex(items[(i + 3) % 4].get()));
    // An added timeline knows the very relationship that holds it, not just the object that owns
    // the list.
    EXPECT_EQ(shared->getTimelinesRelationship(), items[0]->getParentRelationship());
    EXPECT_EQ(Lines{}, journal) << "no node, nothing queued";
}

TEST_F(TimelineListsTest, ClearingAnEmptyListAnnouncesNothing) {
    auto timeline = makeJournaling<AnnouncingTimeline>();
    // Clearing an empty list must not reach aboutToRemoveAllItems(). The second clear, with one
    // event in the list, does so exactly once.
    timeline->doClearEvents();
    EXPECT_EQ(0, timeline->clears);
    auto added = event(1);
    timeline->doAddEvent(added.get(), 0);
    timeline->doClearEvents();
    EXPECT_EQ(1, timeline->clears);
    // The test's own pointer keeps the event alive past the clear, which makes it possible to see
    // that it has lost its parent.
    EXPECT_EQ(nullptr, added->getParent());
}

TEST_F(TimelineListsTest, SharedOnsetTimelinesMirrorTheirListIntoTheirNode) {
    Lines journal;
    auto shared = makeJournaling<JournalingOnsets>(&journal);
    auto first = onsets(7);
    shared->doAddTimeline(first.get(), 0);
    // The list already has one item here, so creating the hierarchy has to bring in the existing
    // timeline through addChildNode(), the same way a later addition takes.
    std::unique_ptr<mvr::core::SharedOnsetTimelinesNode> node(
        static_cast<mvr::core::SharedOnsetTimelinesNode*>(shared->createEngineObjectNodeHierarchy()));
    ASSERT_EQ(Lines{"add 0 0"}, journal) << "the timelines already listed become children at creation";
    ASSERT_EQ(1u, node->getTimelineNodeCount());
    EXPECT_EQ(first->getNode(), node->getTimelineNodeAt(0));
    EXPECT_EQ(node.get(), first->getNode()->getParent());
    journal.clear();

    auto second = onsets(8);
    // Inserting at 0 moves the first timeline's node to index 1. The node follows the index of the
    // model and does not simply append.
    change([&] { shared->doAddTimeline(second.get(), 0); });
    ASSERT_EQ(2u, node->getTimelineNodeCount());
    EXPECT_EQ(second->getNode(), node->getTimelineNodeAt(0));
    EXPECT_EQ(first->getNode(), node->getTimelineNodeAt(1));
    EXPECT_EQ(8, static_cast<mvr::core::OnsetEventTimelineNode*>(node->getTimelineNodeAt(0))->getEngineLookupID());
    journal.clear();

    // The removed timeline's last reference goes with the removal: its node leaves the list first and is
    // retired by the timeline itself.
    mvr::core::OnsetEventTimeline* removed = second.get();
    second = nullptr;
    change([&] { shared->doRemoveTimeline(removed, 0, true); });
    EXPECT_EQ(Lines{"remove 0 0"}, journal);
    EXPECT_EQ(1u, node->getTimelineNodeCount());
    idle();
    journal.clear();

    mvr::core::OnsetEventTimeline* only = first.get();
    first = nullptr;
    // Two operations in one change: by the time of the clear the list is already empty, yet the
    // node is still told to clear. Its clearChildNodes() therefore has to cope with having no
    // children.
    change([&] {
        shared->doRemoveTimeline(only, 0, true);
        shared->doClearTimelines();
    });
    EXPECT_EQ(Lines({"remove 0 0", "clear 0"}), journal);
    EXPECT_EQ(0u, node->getTimelineNodeCount());
    idle();
    // The node goes before the model object it was made from, and the pools are checked when both
    // are gone, as something still held would be missing from them.
    node.reset();
    shared = nullptr;
    expectPoolsBack();
}

TEST_F(TimelineListsTest, SharedOnsetTimelinesKeepTheModelsOrderThroughAddsAndAClearWithAnAdd) {
    Lines journal;
    auto shared = makeJournaling<JournalingOnsets>(&journal);
    // Created from an empty list, so the journal has no lines from the creation and starts with
    // the first addition below.
    std::unique_ptr<mvr::core::SharedOnsetTimelinesNode> node(
        static_cast<mvr::core::SharedOnsetTimelinesNode*>(shared->createEngineObjectNodeHierarchy()));
    std::vector<SmartPtr<mvr::core::OnsetEventTimeline>> items{onsets(1), onsets(2), onsets(3), onsets(4)};
    // Reads the ids from the nodes, while modelOrder reads them from the timelines. Comparing the
    // two lists shows whether both sides have the same items in the same order, not just the same
    // number.
    auto nodeOrder = [&] {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < node->getTimelineNodeCount(); ++i)
            ids.push_back(
                static_cast<mvr::core::OnsetEventTimelineNode*>(node->getTimelineNodeAt(i))->getEngineLookupID());
        return ids;
    };
    auto modelOrder = [&] {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < shared->getTimelineCount(); ++i)
            ids.push_back(static_cast<mvr::core::OnsetEventTimeline*>(shared->getTimelineAt(i))->getEngineLookupId());
        return ids;
    };

    struct Add {
        size_t item, index;
    };
    // Traced by id: 1 goes to index 0, then 2 to index 0, giving 2, 1, and then 3 to index 1,
    // giving 2, 3, 1.
    for (Add add : {Add{0, 0}, Add{1, 0}, Add{2, 1}})
        change([&] { shared->doAddTimeline(items[add.item].get(), add.index); });
    EXPECT_EQ(Lines({"add 0 0", "add 0 0", "add 0 1"}), journal);
    EXPECT_EQ(std::vector<int32_t>({2, 3, 1}), modelOrder());
    EXPECT_EQ(modelOrder(), nodeOrder());
    journal.clear();

    // The cleared timelines go with the clear; their nodes leave the list before they are retired.
    for (size_t i = 0; i < 3; ++i)
        items[i] = nullptr;
    // Both steps travel in one change, and their order has to survive. Were the add applied before
    // the clear, the new timeline's node would be swept away with the old ones.
    change([&] {
        shared->doClearTimelines();
        shared->doAddTimeline(items[3].get(), 0);
    });
    EXPECT_EQ(Lines({"clear 0", "add 0 0"}), journal);
    EXPECT_EQ(std::vector<int32_t>{4}, nodeOrder());
    EXPECT_EQ(items[3]->getNode(), node->getTimelineNodeAt(0));
    idle();
    node.reset();
    shared = nullptr;
    expectPoolsBack();
}

TEST_F(TimelineListsTest, SharedOnsetTimelinesIgnoreChildTypesOtherThanTheirTimelines) {
    auto shared = make<mvr::core::SharedOnsetTimelines>(mvr::core::SharedOnsetTimelinesClass::getInstance());
    auto kept = onsets(1), other = onsets(2);
    shared->doAddTimeline(kept.get(), 0);
    // This node and the stranger's are declared after the timelines, so they are destroyed before
    // the model objects they refer to.
    std::unique_ptr<mvr::core::SharedOnsetTimelinesNode> node(
        static_cast<mvr::core::SharedOnsetTimelinesNode*>(shared->createEngineObjectNodeHierarchy()));
    std::unique_ptr<mvr::core::EngineObjectNode> stranger(other->createEngineObjectNodeHierarchy());
    // Type 0 is the one that stands for the timelines; for another type there is no container in
    // which changes could be collected.
    EXPECT_EQ(nullptr, node->getChildContainerForChanges(1));
    // The types right after the valid one and the largest unsigned value, so a table indexed by
    // type without a range check would be caught as well.
    for (unsigned int type : {1u, 2u, 0xffffffffu}) {
        SCOPED_TRACE(type);
        // All three operations are tried with a foreign type. None may touch the kept child, and
        // the stranger must not even get a parent, which it would if the node adopted it before
        // looking at the type.
        node->addChildNode(type, stranger.get(), 0);
        node->removeChildNode(type, kept->getNode(), 0);
        node->clearChildNodes(type);
        ASSERT_EQ(1u, node->getTimelineNodeCount());
        EXPECT_EQ(kept->getNode(), node->getTimelineNodeAt(0));
        EXPECT_EQ(nullptr, stranger->getParent());
    }
}

TEST_F(TimelineListsTest, OnsetIdsResolveInTheDocumentStateBeforeThePreviewOne) {
    using namespace mvr::core;
    auto document = make<MavroDocument>(MavroDocumentClass::getInstance());
    std::vector<SmartPtr<DocumentState>> states;
    std::vector<SmartPtr<SharedOnsetTimelines>> shared;
    auto* documentClass = MavroDocumentClass::getInstance();
    // The order matters below: index 0 of states and shared belongs to the document state, index 1
    // to the preview state.
    std::vector<pindra::core::OneToOneRelationshipDefinition*> const stateMembers{
        documentClass->getDocumentStateRelationshipDefinition(),
        documentClass->getPreviewDocumentStateRelationshipDefinition()};
    for (auto* definition : stateMembers) {
        states.push_back(make<DocumentState>(DocumentStateClass::getInstance()));
        shared.push_back(make<SharedOnsetTimelines>(SharedOnsetTimelinesClass::getInstance()));
        DocumentStateClass::getInstance()->getSharedOnsetTimelinesRelationshipDefinition()->initValue(
            states.back().get(), shared.back().get());
        definition->initValue(document.get(), states.back().get());
    }
    // Two timelines share id 5, one in each state, so the lookup has to choose; id 6 exists in the
    // preview alone and tests the fallback.
    auto inState = onsets(5), inPreview = onsets(5), onlyPreview = onsets(6);
    shared[0]->doAddTimeline(inState.get(), 0);
    shared[1]->doAddTimeline(inPreview.get(), 0);
    shared[1]->doAddTimeline(onlyPreview.get(), 1);
    // The lookup answers with a timeline's node, not with the timeline, so each one needs a node
    // of its own here. The vector owns them.
    std::vector<std::unique_ptr<EngineObjectNode>> nodes;
    for (auto* timeline : {inState.get(), inPreview.get(), onlyPreview.get()})
        nodes.emplace_back(timeline->createEngineObjectNodeHierarchy());

    EXPECT_EQ(inState->getNode(), document->getOnsetTimelineWithID(5));
    EXPECT_EQ(onlyPreview->getNode(), document->getOnsetTimelineWithID(6));
    EXPECT_EQ(nullptr, document->getOnsetTimelineWithID(-1));
    // A changed id reaches the model's lookup; the node keeps the id it was built with.
    inState->doSetEngineLookupId(9);
    // With the first timeline now at 9, id 5 is no longer found in the document state, and the
    // lookup goes on to the preview's timeline that had been hidden behind it.
    EXPECT_EQ(inState->getNode(), document->getOnsetTimelineWithID(9));
    EXPECT_EQ(inPreview->getNode(), document->getOnsetTimelineWithID(5));
    // The lookup compares the model's ids and not the node's, so the two may differ: 9 in the
    // timeline, still 5 in the node it returns.
    EXPECT_EQ(5, static_cast<OnsetEventTimelineNode*>(inState->getNode())->getEngineLookupID());
}

class AutomationTimelineTest : public componenttest::NodeChangeFixture {};

// A value atom whose node is a plain engine-object node.
class PlainAtom : public mvr::core::ValueAtom {
public:
    // Gives the atom a node without the behaviour of a particular kind of value, which is enough
    // to check who refers to whom.
    mvr::core::EngineObjectNode* doCreateNode() override { return new mvr::core::EngineObjectNode(this); }
};

TEST_F(AutomationTimelineTest, TheValueAtomIsReferencedNotOwned) {
    auto timeline =
        make<mvr::core::ArrangementAutomationTimeline>(mvr::core::ArrangementAutomationTimelineClass::getInstance());
    auto atom = makeJournaling<PlainAtom>();
    // The starting point for the counts below, so that the test does not depend on how many
    // references making the atom leaves behind.
    int32_t const alone = atom->getRefCount();
    timeline->doSetValueAtom(atom.get());
    EXPECT_EQ(atom.get(), timeline->getValueAtom());
    // Referring to the atom holds one reference but does not make the timeline its parent; the
    // atom keeps its place elsewhere in the document.
    EXPECT_EQ(alone + 1, atom->getRefCount());
    EXPECT_EQ(nullptr, atom->getParent());
    timeline->doSetValueAtom(atom.get());
    EXPECT_EQ(alone + 1, atom->getRefCount()) << "the same atom again changes nothing";
    timeline->doSetValueAtom(nullptr);
    EXPECT_EQ(nullptr, timeline->getValueAtom());
    // Back at the starting count: the reference was given up exactly once, although the same atom
    // had been set twice.
    EXPECT_EQ(alone, atom->getRefCount());
}

TEST_F(AutomationTimelineTest, AClipAutomationTellsItsNodeOfTheValueAtom) {
    auto clip = make<mvr::core::InstrumentNoteClipContentTimeline>(
        mvr::core::InstrumentNoteClipContentTimelineClass::getInstance());
    std::unique_ptr<mvr::core::ClipContentTimelineNode> clipNode(
        static_cast<mvr::core::ClipContentTimelineNode*>(clip->createEngineObjectNodeHierarchy()));
    auto automation = make<mvr::core::MultiplicativeClipAutomationTimelineBase>(
        mvr::core::MultiplicativeClipAutomationTimelineClass::getInstance());
    change([&] { clip->doAddMultiplicativeAutomationTimeline(automation.get(), 0); });
    // The clip's node sorts its automations by child type, and a multiplicative one has to appear
    // under 3 and not under 1 or 2.
    EXPECT_EQ(0u, clipNode->getChildNodeCount(1));
    EXPECT_EQ(0u, clipNode->getChildNodeCount(2));
    ASSERT_EQ(1u, clipNode->getChildNodeCount(3));
    auto* node = dynamic_cast<mvr::core::ClipAutomationTimelineNode*>(clipNode->getChildNode(3, 0));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(automation->getNode(), node);

    auto atom = makeJournaling<PlainAtom>();
    change([&] { automation->doSetValueAtom(atom.get()); });
    // The test never creates a node for the atom itself. After the change it has one, and the
    // automation's node refers to that same node.
    ASSERT_NE(nullptr, atom->getNode());
    EXPECT_EQ(atom->getNode(), node->getValueAtomNode());
    change([&] { automation->doSetValueAtom(nullptr); });
    EXPECT_EQ(nullptr, node->getValueAtomNode());

    // Taken apart from the inside out: the automation leaves the clip and is dropped, then the
    // clip's node goes, then the clip. The atom comes last, in a change of its own, because it
    // still has a node to be retired.
    change([&] { clip->doClearMultiplicativeAutomationTimelines(); });
    change([&] { automation = nullptr; });
    idle();
    clipNode.reset();
    clip = nullptr;
    change([&] { atom = nullptr; });
    idle();
}

TEST_F(AutomationTimelineTest, AReplacedEventTimelineIsHandedToTheNodeBeforeTheOldOneIsRetired) {
    using namespace mvr::core;
    auto timeline = make<ArrangementAutomationTimeline>(ArrangementAutomationTimelineClass::getInstance());
    auto first = make<FloatAutomationEventTimeline>(FloatAutomationEventTimelineClass::getInstance());
    // The first event timeline is put in place before the node exists, so the node has to pick it
    // up on creation; the later ones arrive as changes.
    AutomationTimelineClass::getInstance()->getAutomationEventTimelineRelationshipDefinition()->initValue(
        timeline.get(), first.get());
    std::unique_ptr<ArrangementAutomationTimelineNode> node(
        static_cast<ArrangementAutomationTimelineNode*>(timeline->createEngineObjectNodeHierarchy()));
    ASSERT_NE(nullptr, node->getAutomationEventTimeline());
    EXPECT_EQ(first->getNode(), node->getAutomationEventTimeline());

    // The old event timeline's last reference goes with the replacement; its node is retired by it, and
    // the automation's node already refers to the new one (ASan catches a use or a second delete).
    auto second = make<FloatAutomationEventTimeline>(FloatAutomationEventTimelineClass::getInstance());
    // Leaves the automation timeline with the last reference, so the replacement below destroys
    // the old event timeline in the middle of the change.
    first = nullptr;
    change([&] { timeline->doSetAutomationEventTimeline(second.get()); });
    EXPECT_EQ(second->getNode(), node->getAutomationEventTimeline());
    EXPECT_EQ(timeline->getAutomationEventTimelineRelationship(), second->getParentRelationship());
    idle();

    // Null is allowed here and empties both sides: the node has no event timeline any more, and
    // the old one has no parent but lives on through the test's pointer.
    change([&] { timeline->doSetAutomationEventTimeline(nullptr); });
    EXPECT_EQ(nullptr, node->getAutomationEventTimeline());
    EXPECT_EQ(nullptr, second->getParent());
    // Dropped inside a change because this timeline still has a node, which has to be retired
    // through the same machinery before the pools can be complete again.
    change([&] { second = nullptr; });
    idle();
    node.reset();
    timeline = nullptr;
    expectPoolsBack();
}

TEST_F(AutomationTimelineTest, LoopFadeTimeAndPlayStartTravelAsBeatTimes) {
    using namespace mvr::core;
    auto audio = make<AudioNoteClipContentTimeline>(AudioNoteClipContentTimelineClass::getInstance());
    std::unique_ptr<AudioNoteClipContentTimelineNode> node(
        static_cast<AudioNoteClipContentTimelineNode*>(audio->createEngineObjectNodeHierarchy()));
    change([&] { audio->doSetLoopFadeTime(0.5); });
    EXPECT_EQ(0.5, audio->getLoopFadeTime());
    // Beats travel to the node as integers with 2^32 units to the beat: 0.5 beats are 2147483648.
    // The model itself keeps the plain 0.5.
    EXPECT_EQ(int64_t(2147483648), node->getLoopFadeTime());
    node.reset();

    auto cues = make<ClipCueMarkerTimeline>(ClipCueMarkerTimelineClass::getInstance());
    auto start = make<StartMarkerBase>(StartMarkerClass::getInstance());
    auto stop = make<StopMarkerBase>(StopMarkerClass::getInstance());
    // The markers get their times before the node is built, so these values are converted on
    // creation, whereas the loop fade time above went through a change.
    start->doSetTime(1.5);
    stop->doSetTime(-0.75);
    ClipCueMarkerTimelineClass::getInstance()->getStartMarkerRelationshipDefinition()->initValue(cues.get(),
                                                                                                 start.get());
    ClipCueMarkerTimelineClass::getInstance()->getStopMarkerRelationshipDefinition()->initValue(cues.get(), stop.get());
    std::unique_ptr<ClipCueMarkerTimelineNode> cueNode(
        static_cast<ClipCueMarkerTimelineNode*>(cues->createEngineObjectNodeHierarchy()));
    // 1.5 beats times 2^32 is 6442450944, which no longer fits into 32 bits.
    EXPECT_EQ(int64_t(6442450944), cueNode->getPlayStartTime());
    // Times before the start stay negative: -0.75 times 2^32 is -3 times 2^30, without rounding or
    // clamping to zero.
    EXPECT_EQ(-(int64_t(3) << 30), cueNode->getPlayStopTime());
}

} // namespace

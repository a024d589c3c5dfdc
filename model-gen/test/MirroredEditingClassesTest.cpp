// The editing classes that the engine only mirrors: slice operations and their settings, selection undo
// snapshots, editor layers, automation follow settings, and the time and time-range values. Their
// member tables (order, ids, defaults, bounds, flags), what a read without a member does, the list and
// pointer changes the framework announces, and the trip through both codecs.
#include "base/core/BoxedValues.h"
#include "base/core/FileSystem.h"
#include "base/core/InputStream.h"
#include "model-gen/mavro_core/AutomationFollowSettingsBase.h"
#include "model-gen/mavro_core/AutomationFollowSettingsClass.h"
#include "model-gen/mavro_core/AutomationLaneBase.h"
#include "model-gen/mavro_core/PermanentAutomationLaneClass.h"
#include "model-gen/mavro_core/BounceOptionsBase.h"
#include "model-gen/mavro_core/BounceOptionsClass.h"
#include "model-gen/mavro_core/EditorLayerClass.h"
#include "model-gen/mavro_core/EditorSelectionUndoSnapshotStateBase.h"
#include "model-gen/mavro_core/EditorSelectionUndoSnapshotStateClass.h"
#include "model-gen/mavro_core/EventSelectionUndoSnapshotStateClass.h"
#include "model-gen/mavro_core/NoteEditorClipLayerClass.h"
#include "model-gen/mavro_core/NoteEditorLayerClass.h"
#include "model-gen/mavro_core/QuantizeGridSubdivision.h"
#include "model-gen/mavro_core/SelectionUndoSnapshotStateBase.h"
#include "model-gen/mavro_core/SelectionUndoSnapshotStateClass.h"
#include "model-gen/mavro_core/SliceInPlaceMode.h"
#include "model-gen/mavro_core/SliceInPlaceModeDefinition.h"
#include "model-gen/mavro_core/SliceInPlaceOperationBase.h"
#include "model-gen/mavro_core/SliceInPlaceOperationClass.h"
#include "model-gen/mavro_core/SliceInPlaceSettingsBase.h"
#include "model-gen/mavro_core/SliceInPlaceSettingsClass.h"
#include "model-gen/mavro_core/SliceSourceMode.h"
#include "model-gen/mavro_core/SliceToDeviceMode.h"
#include "model-gen/mavro_core/SliceToDeviceModeDefinition.h"
#include "model-gen/mavro_core/SliceToDeviceOperationBase.h"
#include "model-gen/mavro_core/SliceToDeviceOperationClass.h"
#include "model-gen/mavro_core/SliceToDeviceSettingsBase.h"
#include "model-gen/mavro_core/SliceToDeviceSettingsClass.h"
#include "model-gen/mavro_core/TimeBase.h"
#include "model-gen/mavro_core/TimeClass.h"
#include "model-gen/mavro_core/TimeRangeBase.h"
#include "model-gen/mavro_core/TimeRangeClass.h"
#include "model-gen/mavro_core/TimeSelectionUndoSnapshotStateBase.h"
#include "model-gen/mavro_core/TimeSelectionUndoSnapshotStateClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/NumericAttributeDefinition.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::bytesOf;
using modeltest::jsonOf;
using modeltest::memberList;
using modeltest::readJson;
using modeltest::text;
using modeltest::withDefaults;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;


// Walks a table with one row per class and compares each row with the live class definition. Ids
// and names are checked together and in sequence, so adding, removing, renumbering or moving a
// member in the model fails here until the row is changed as well.
TEST(MirroredEditingClassesTest, MembersComeInTheirDefinitionOrderWithTheirIds) {
    // Each test calls this before it touches a class definition. The two tests that read binary
    // data also keep the model it returns, because they need it for readObject.
    modeltest::registeredModel();
    struct Case {
        ClassDefinition* definition;
        ClassDefinition* parent; // null: the framework's object class
        bool abstract;
        // Each entry is "id name" and lists only the members the class adds itself; inherited ones
        // belong to the parent's row.
        std::vector<std::string> members;
    };
    // The order is that of definition, not of ids: should_limit_number_of_slices_created (4787)
    // stands before max_slices_to_create (4786), and num_slices_created (4775) follows both. Do
    // not sort these lists.
    Case const cases[] = {
        {core::SliceToDeviceOperationClass::getInstance(), nullptr, false,
         {"4778 slice_settings", "4787 should_limit_number_of_slices_created", "4786 max_slices_to_create",
          "4775 num_slices_created", "5181 can_slice", "5182 cannot_slice_reason"}},
        {core::SliceToDeviceSettingsClass::getInstance(), nullptr, false,
         {"4770 slice_source_mode", "4390 slice_mode", "4776 bounce_options"}},
        {core::SliceInPlaceOperationClass::getInstance(), nullptr, false,
         {"10735 slice_settings", "10730 supports_slice_at_audio_markers"}},
        {core::SliceInPlaceSettingsClass::getInstance(), nullptr, false,
         {"10729 slice_mode", "10734 grid_subdivision"}},
        {core::SelectionUndoSnapshotStateClass::getInstance(), nullptr, false, {"10648 selected_items"}},
        {core::TimeSelectionUndoSnapshotStateClass::getInstance(), core::SelectionUndoSnapshotStateClass::getInstance(),
         false, {"10649 from_time", "10650 to_time"}},
        {core::EventSelectionUndoSnapshotStateClass::getInstance(),
         core::SelectionUndoSnapshotStateClass::getInstance(), false, {"10651 from_time", "10652 to_time"}},
        {core::EditorSelectionUndoSnapshotStateClass::getInstance(), nullptr, false,
         {"10656 event_or_time_selection_snapshot_state"}},
        {core::EditorLayerClass::getInstance(), nullptr, true, {}},
        {core::NoteEditorLayerClass::getInstance(), core::EditorLayerClass::getInstance(), true, {"4380 is_locked"}},
        {core::NoteEditorClipLayerClass::getInstance(), core::NoteEditorLayerClass::getInstance(), false,
         {"4379 clip"}},
        {core::AutomationFollowSettingsClass::getInstance(), nullptr, false,
         {"3576 is_automation_follow_enabled", "3711 automation_follow_exceptions"}},
        {core::TimeClass::getInstance(), nullptr, false, {"36 integral_part", "37 fractional_part"}},
        {core::TimeRangeClass::getInstance(), nullptr, false, {"380 start", "381 duration"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.definition->getName()));
        // After the parent's members, or after the object id that every class begins with.
        size_t const inherited = c.parent ? c.parent->getMemberDefinitions().size() : 1;
        // The offset skips the inherited members. TimeClass has no parent row, so its list starts
        // at 1, after the object id. EditorLayerClass adds nothing and so has 1 member,
        // NoteEditorLayerClass adds is_locked and has 2, and the list of NoteEditorClipLayerClass
        // therefore starts at 2 with clip.
        EXPECT_EQ(memberList(c.definition, inherited), c.members);
        EXPECT_EQ(c.definition->isAbstract(), c.abstract);
        // Rows with a null parent are not compared here; for them the offset of 1 is the only
        // thing that depends on the parent.
        if (c.parent) {
            EXPECT_EQ(c.definition->getParentClass(), c.parent);
        }
    }
}

// The flags and bounds of every member, as the member tables give them.
TEST(MirroredEditingClassesTest, MembersCarryTheirDefaultsBoundsAndFlags) {
    // Looks up each member by name in its class, then questions it according to its kind:
    // attribute, to-one relationship or to-many relationship. The slice_settings relationships of
    // the two slice operations are compared further at the end.
    modeltest::registeredModel();
    struct Case {
        ClassDefinition* definition;
        char const* member;
        bool required;
        // Compared for attributes and to-one relationships only. The to-many rows, selected_items
        // and automation_follow_exceptions, carry a value here that is not looked at.
        bool settable;
        // An empty value means that the definition must have none, which is different from 0. This
        // and the two bounds are compared only when the definition is a
        // NumericAttributeDefinition; for relationships they are just left empty.
        std::optional<double> defaultValue; // numbers and booleans (1, 0)
        std::optional<double> minimum;
        std::optional<double> maximum;
    };
    // The bounds are compared as doubles. A double holds every 32-bit integer exactly, so plain
    // equality is enough. The trailing underscore keeps the names apart from the standard INT_MIN
    // and INT_MAX macros.
    constexpr double INT_MIN_ = -2147483648.0;
    constexpr double INT_MAX_ = 2147483647.0;
    auto* stdOp = core::SliceToDeviceOperationClass::getInstance();
    auto* sipOp = core::SliceInPlaceOperationClass::getInstance();
    // Required members have no default in this table, and a member with a default is not required.
    // For example max_slices_to_create may be left out and then takes 128, which is also its
    // maximum, while integral_part has both bounds but no default and must be present.
    Case const cases[] = {
        {stdOp, "slice_settings", true, false, {}, {}, {}},
        {stdOp, "should_limit_number_of_slices_created", false, true, 1, {}, {}},
        {stdOp, "max_slices_to_create", false, true, 128, 0, 128},
        {stdOp, "num_slices_created", false, false, 0, 0, 128},
        {stdOp, "can_slice", false, false, 0, {}, {}},
        {stdOp, "cannot_slice_reason", false, false, {}, {}, {}},
        {core::SliceToDeviceSettingsClass::getInstance(), "bounce_options", true, true, {}, {}, {}},
        {sipOp, "slice_settings", false, true, {}, {}, {}},
        {sipOp, "supports_slice_at_audio_markers", true, true, {}, {}, {}},
        {core::SelectionUndoSnapshotStateClass::getInstance(), "selected_items", false, true, {}, {}, {}},
        {core::TimeSelectionUndoSnapshotStateClass::getInstance(), "from_time", true, false, {}, {}, {}},
        {core::TimeSelectionUndoSnapshotStateClass::getInstance(), "to_time", true, false, {}, {}, {}},
        {core::EventSelectionUndoSnapshotStateClass::getInstance(), "from_time", true, false, {}, {}, {}},
        {core::EditorSelectionUndoSnapshotStateClass::getInstance(), "event_or_time_selection_snapshot_state", true,
         false, {}, {}, {}},
        {core::NoteEditorLayerClass::getInstance(), "is_locked", false, true, 0, {}, {}},
        {core::NoteEditorClipLayerClass::getInstance(), "clip", true, false, {}, {}, {}},
        {core::AutomationFollowSettingsClass::getInstance(), "is_automation_follow_enabled", false, true, 1, {}, {}},
        {core::AutomationFollowSettingsClass::getInstance(), "automation_follow_exceptions", false, true, {}, {}, {}},
        {core::TimeClass::getInstance(), "integral_part", true, true, {}, INT_MIN_, INT_MAX_},
        {core::TimeClass::getInstance(), "fractional_part", true, true, {}, INT_MIN_, INT_MAX_},
        {core::TimeRangeClass::getInstance(), "start", true, true, {}, {}, {}},
        {core::TimeRangeClass::getInstance(), "duration", true, true, {}, {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.definition->getName()) + "." + c.member);
        pindra::core::PropertyDefinition* property = c.definition->getPropertyDefinition(String(c.member));
        // A misspelt or removed member ends the whole test here, because the lines below use the
        // pointer.
        ASSERT_NE(property, nullptr);
        EXPECT_FALSE(property->isTransient());
        EXPECT_EQ(property->isRequired(), c.required);
        // Whether a member is settable or observable is asked of the concrete kind of definition,
        // so the casts pick the kind first. A property that is neither an attribute nor a to-one
        // relationship has to be a to-many relationship, or the assertion in the last branch stops
        // the test.
        if (auto* attribute = dynamic_cast<pindra::core::AttributeDefinition*>(property)) {
            EXPECT_FALSE(attribute->isObservable());
            EXPECT_EQ(attribute->isSettable(), c.settable);
            EXPECT_TRUE(attribute->canChangesBeReduced()); // every attribute here is reduced
        } else if (auto* pointer = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(property)) {
            EXPECT_FALSE(pointer->isObservable());
            EXPECT_EQ(pointer->isSettable(), c.settable);
        } else {
            auto* list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(property);
            ASSERT_NE(list, nullptr);
            EXPECT_FALSE(list->isObservable());
        }
        // Separate from the chain above, since a numeric attribute has already passed through the
        // attribute branch there and still needs its numbers compared.
        if (auto* numeric = dynamic_cast<pindra::core::NumericAttributeDefinition*>(property)) {
            // Turns a null Number into an empty optional, so that a missing default or bound is
            // compared as missing. For integral_part this gives no default with bounds of
            // -2147483648 and 2147483647; for num_slices_created it gives 0, 0 and 128.
            auto value = [](base::core::Number* n) {
                return n ? std::optional<double>(n->getDoubleValue()) : std::nullopt;
            };
            EXPECT_EQ(value(numeric->getDefaultValue()), c.defaultValue);
            EXPECT_EQ(value(numeric->getMinValue()), c.minimum);
            EXPECT_EQ(value(numeric->getMaxValue()), c.maximum);
        }
    }
    // The two operations share the member name slice_settings but not its rules. The to-device
    // operation needs one target and has no default to fall back on; the in-place operation
    // accepts none, and its default is what lets a read without the member succeed with a null
    // pointer.
    EXPECT_EQ(stdOp->getSliceSettingsRelationshipDefinition()->getMinCount(), 1u);
    EXPECT_EQ(sipOp->getSliceSettingsRelationshipDefinition()->getMinCount(), 0u);
    EXPECT_TRUE(sipOp->getSliceSettingsRelationshipDefinition()->hasADefaultValue());
    EXPECT_FALSE(stdOp->getSliceSettingsRelationshipDefinition()->hasADefaultValue());
}

// Reads objects that carry just their required members and checks what the others become, then
// reads objects that lack one required member and checks the exact message of the exception.
TEST(MirroredEditingClassesTest, SlicingTakesItsDefaultsAndRefusesAMissingRequiredMember) {
    modeltest::registeredModel();
    // bounce_options has to be written out even though only defaults are of interest, because the
    // settings refuse to be read without it. Its own data can stay empty.
    std::string const settings =
        "{ class : \"mavro_core.slice_to_device_settings(900)\", data : { bounce_options : "
        "{ class : \"mavro_core.bounce_options(1194)\", data : { } } } }";
    SmartPtr<ModelObject> read = readJson(core::SliceToDeviceOperationClass::getInstance(),
                                          "{ class : \"mavro_core.slice_to_device_operation(1195)\", data : { "
                                          "slice_settings : " +
                                              settings + " } }");
    // The cast pointer is used alongside the smart pointer that keeps the object alive; read must
    // outlast operation. The same holds for the two reads below.
    auto* operation = dynamic_cast<core::SliceToDeviceOperationBase*>(read.get());
    ASSERT_NE(operation, nullptr);
    // These are the defaults of the member table as the getters show them: 1 becomes true, 128 and
    // 0 stay numbers, and the 0 of can_slice becomes false.
    EXPECT_TRUE(operation->getShouldLimitNumberOfSlicesCreated());
    EXPECT_EQ(operation->getMaxSlicesToCreate(), 128);
    EXPECT_EQ(operation->getNumSlicesCreated(), 0);
    EXPECT_FALSE(operation->getCanSlice());
    EXPECT_EQ(operation->getCannotSliceReason(), String());
    ASSERT_NE(operation->getSliceSettings(), nullptr);
    // Defaults reach nested objects too: the settings text names neither mode, yet both are filled
    // in.
    EXPECT_EQ(operation->getSliceSettings()->getSliceSourceMode(), core::SliceSourceMode::BOUNCE_AND_SLICE);
    EXPECT_EQ(operation->getSliceSettings()->getSliceMode(), core::SliceToDeviceMode::EIGHTH_NOTE);

    SmartPtr<ModelObject> inPlace = readJson(core::SliceInPlaceOperationClass::getInstance(),
                                             "{ class : \"mavro_core.slice_in_place_operation(3539)\", data : { "
                                             "supports_slice_at_audio_markers : true } }");
    auto* sip = dynamic_cast<core::SliceInPlaceOperationBase*>(inPlace.get());
    ASSERT_NE(sip, nullptr);
    // Leaving out an optional to-one relationship gives a null pointer, not a settings object made
    // from defaults. Callers have to check before they use it.
    EXPECT_EQ(sip->getSliceSettings(), nullptr);
    EXPECT_TRUE(sip->getSupportsSliceAtAudioMarkers());

    // Both members of this class have defaults, so empty data is a complete object.
    SmartPtr<ModelObject> sipSettings = readJson(core::SliceInPlaceSettingsClass::getInstance(),
                                                 "{ class : \"mavro_core.slice_in_place_settings(3541)\", data : { } }");
    auto* sis = dynamic_cast<core::SliceInPlaceSettingsBase*>(sipSettings.get());
    ASSERT_NE(sis, nullptr);
    EXPECT_EQ(sis->getSliceMode(), core::SliceInPlaceMode::EIGHTH);
    EXPECT_EQ(sis->getGridSubdivision(), core::QuantizeGridSubdivision::STRAIGHT);

    // Each text lacks exactly one required member, so the expected message does not depend on the
    // order in which the reader checks them. The two snapshot rows leave out to_time and from_time
    // in turn, to show that neither stands in for the other.
    struct Missing {
        ClassDefinition* definition;
        std::string text;
        char const* message;
    } const missing[] = {
        {core::SliceToDeviceOperationClass::getInstance(),
         "{ class : \"mavro_core.slice_to_device_operation(1195)\", data : { } }",
         "Required property slice_settings in class mavro_core.slice_to_device_operation not found."},
        {core::SliceInPlaceOperationClass::getInstance(),
         "{ class : \"mavro_core.slice_in_place_operation(3539)\", data : { } }",
         "Required property supports_slice_at_audio_markers in class mavro_core.slice_in_place_operation not found."},
        {core::SliceToDeviceSettingsClass::getInstance(),
         "{ class : \"mavro_core.slice_to_device_settings(900)\", data : { } }",
         "Required property bounce_options in class mavro_core.slice_to_device_settings not found."},
        {core::TimeSelectionUndoSnapshotStateClass::getInstance(),
         "{ class : \"mavro_core.time_selection_undo_snapshot_state(3505)\", data : { from_time : 1.0 } }",
         "Required property to_time in class mavro_core.time_selection_undo_snapshot_state not found."},
        {core::TimeSelectionUndoSnapshotStateClass::getInstance(),
         "{ class : \"mavro_core.time_selection_undo_snapshot_state(3505)\", data : { to_time : 1.0 } }",
         "Required property from_time in class mavro_core.time_selection_undo_snapshot_state not found."},
        {core::NoteEditorClipLayerClass::getInstance(),
         "{ class : \"mavro_core.note_editor_clip_layer(894)\", data : { is_locked : true } }",
         "Required property clip in class mavro_core.note_editor_clip_layer not found."},
        {core::TimeClass::getInstance(), "{ class : \"mavro_core.time(24)\", data : { integral_part : 1 } }",
         "Required property fractional_part in class mavro_core.time not found."},
    };
    for (Missing const& m : missing) {
        SCOPED_TRACE(m.text);
        // Reaching the line after the read is a failure in itself. An exception of another type is
        // not caught here and fails the test when it leaves the body.
        try {
            readJson(m.definition, m.text);
            ADD_FAILURE() << "read although a required member is missing";
        } catch (pindra::core::MissingPropertyException const& e) {
            EXPECT_EQ(text(e.getMessage()), m.message);
        }
    }
}

// Looks values up by the number that is stored in files. The two enumerations number their values
// separately: an eighth is 6 for slicing to a device and 8 for slicing in place, so an id means
// nothing without its enumeration.
TEST(MirroredEditingClassesTest, EnumerationValuesAreFoundByTheirIds) {
    modeltest::registeredModel();
    auto* toDevice = core::SliceToDeviceModeDefinition::getInstance();
    auto* inPlace = core::SliceInPlaceModeDefinition::getInstance();
    ASSERT_NE(toDevice->getValueDefinitionWithId(6), nullptr);
    EXPECT_EQ(text(toDevice->getValueDefinitionWithId(6)->getName()), "eighth_note");
    ASSERT_NE(inPlace->getValueDefinitionWithId(8), nullptr);
    EXPECT_EQ(text(inPlace->getValueDefinitionWithId(8)->getName()), "eighth");
    // The ids have gaps. An unknown one must give null, not a neighbouring value, so the lookup
    // cannot treat the id as a position. The 3 refused here is accepted as a slice_mode of the
    // to-device settings in the codec test below.
    EXPECT_EQ(inPlace->getValueDefinitionWithId(3), nullptr);
    ASSERT_NE(inPlace->getValueDefinitionWithId(1001), nullptr);
    EXPECT_EQ(text(inPlace->getValueDefinitionWithId(1001)->getName()), "onset");
}

// Contrasts the two setters of a relationship: setBounceOptions only asks for a change, while
// doSetBounceOptions carries it out and keeps the parent pointers in step.
TEST(MirroredEditingClassesTest, ARelationshipSetByTheEngineWaitsForTheApplication) {
    modeltest::registeredModel();
    // Built without reading, so the required bounce_options is still null at this point. A read
    // would have refused such an object.
    SmartPtr<core::SliceToDeviceSettingsBase> settings =
        withDefaults<core::SliceToDeviceSettingsBase>(core::SliceToDeviceSettingsClass::getInstance());
    SmartPtr<core::BounceOptionsBase> options =
        withDefaults<core::BounceOptionsBase>(core::BounceOptionsClass::getInstance());
    // No connection holds this tree: the request goes nowhere and the relationship stays as it was.
    settings->setBounceOptions(options.get());
    EXPECT_EQ(settings->getBounceOptions(), nullptr);
    EXPECT_EQ(options->getParent(), nullptr);

    // The application's change makes the settings the options' parent; the same object again changes nothing.
    settings->doSetBounceOptions(options.get());
    EXPECT_EQ(settings->getBounceOptions(), options.get());
    EXPECT_EQ(options->getParent(), settings.get());
    // Setting the current target again must not run the detaching step of a replacement, which
    // would leave the options in place but without a parent.
    settings->doSetBounceOptions(options.get());
    EXPECT_EQ(options->getParent(), settings.get());
    SmartPtr<core::BounceOptionsBase> other =
        withDefaults<core::BounceOptionsBase>(core::BounceOptionsClass::getInstance());
    // A replacement changes both sides: the old target loses its parent and the new one gains it.
    // The old options can still be asked, because the test holds its own smart pointer to them.
    settings->doSetBounceOptions(other.get());
    EXPECT_EQ(options->getParent(), nullptr);
    EXPECT_EQ(other->getParent(), settings.get());

    // A shared pointer keeps its target's parent.
    SmartPtr<core::SliceInPlaceOperationBase> operation =
        withDefaults<core::SliceInPlaceOperationBase>(core::SliceInPlaceOperationClass::getInstance());
    SmartPtr<core::SliceInPlaceSettingsBase> inPlace =
        withDefaults<core::SliceInPlaceSettingsBase>(core::SliceInPlaceSettingsClass::getInstance());
    // The in-place settings are referred to, not owned, so their parent stays null where the
    // bounce options above received one.
    operation->doSetSliceSettings(inPlace.get());
    EXPECT_EQ(operation->getSliceSettings(), inPlace.get());
    EXPECT_EQ(inPlace->getParent(), nullptr);
}

// Records the framework's announcements of list changes.
class RecordingFollowSettings : public core::AutomationFollowSettingsBase {
public:
    // Notes the index at which the item is going to be placed, then passes the call on so that the
    // base class still does its own work.
    void aboutToInsertItem(pindra::core::OneToManyRelationship* r, ModelObject* item, unsigned long index) override {
        announced.push_back("insert " + std::to_string(index));
        AutomationFollowSettingsBase::aboutToInsertItem(r, item, index);
    }
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* r) override {
        announced.push_back("clear");
        AutomationFollowSettingsBase::aboutToRemoveAllItems(r);
    }
    // Holds the notices in the order in which they arrive. Removing a single item is not recorded,
    // so it leaves no entry here.
    std::vector<std::string> announced;
};

// Drives the list through insertion, removal, a duplicate and clearing, checking the contents and
// the recorded notices along the way.
TEST(MirroredEditingClassesTest, ListsKeepTheirOrderAndAnswerTheFirstIndex) {
    modeltest::registeredModel();
    // Made with new, because the class definition knows nothing of this local subclass and its
    // overrides. That is why afterAllocation is called by hand, before the list is used.
    SmartPtr<RecordingFollowSettings> settings(new RecordingFollowSettings);
    settings->afterAllocation();
    auto lane = [] { return withDefaults<core::AutomationLaneBase>(core::PermanentAutomationLaneClass::getInstance()); };
    // The smart pointers keep the lanes alive while the list is handed raw pointers. The lane
    // named absent is never added and serves for the failed search.
    SmartPtr<core::AutomationLaneBase> a = lane(), b = lane(), c = lane(), absent = lane();

    settings->doClearAutomationFollowExceptions(); // empty: no notice
    EXPECT_TRUE(settings->announced.empty());
    // Inserting at an index moves later items back. After a at 0 and b at 1 the list is a, b;
    // putting c at 0 makes it c, a, b.
    settings->doAddAutomationFollowException(a.get(), 0);
    settings->doAddAutomationFollowException(b.get(), 1);
    settings->doAddAutomationFollowException(c.get(), 0);
    EXPECT_EQ(settings->announced, (std::vector<std::string>{"insert 0", "insert 1", "insert 0"}));
    ASSERT_EQ(settings->getAutomationFollowExceptionCount(), 3u);
    EXPECT_EQ(settings->getAutomationFollowExceptionAt(0), c.get());
    EXPECT_EQ(settings->getAutomationFollowExceptionAt(1), a.get());
    EXPECT_EQ(settings->getAutomationFollowExceptionAt(2), b.get());
    // A failed search answers the number of items, here 3, and not a negative value. Compare the
    // result with the count before using it as an index.
    EXPECT_EQ(settings->getAutomationFollowExceptionIndex(absent.get()), 3u);
    // Takes c from the front, so a moves from index 1 to 0 and the list is a, b.
    settings->doRemoveAutomationFollowException(c.get(), 0, false);
    EXPECT_EQ(settings->getAutomationFollowExceptionAt(0), a.get());
    // The index equals the current count of 2, which appends. The list becomes a, b, a: duplicates
    // are accepted, and the search still answers 0.
    settings->doAddAutomationFollowException(a.get(), 2); // listed twice: the first place counts
    EXPECT_EQ(settings->getAutomationFollowExceptionIndex(a.get()), 0u);
    settings->doClearAutomationFollowExceptions();
    // Only the last notice is compared, since the four insertions are recorded before it. Unlike
    // the clear of the empty list at the start, this one is announced.
    EXPECT_EQ(settings->announced.back(), "clear");
    EXPECT_EQ(settings->getAutomationFollowExceptionCount(), 0u);

    SmartPtr<core::SelectionUndoSnapshotStateBase> snapshot =
        withDefaults<core::SelectionUndoSnapshotStateBase>(core::SelectionUndoSnapshotStateClass::getInstance());
    EXPECT_EQ(snapshot->getSelectedItemCount(), 0u);
    // With an empty list the answer for a missing item is 0, which is the count again and not a
    // valid index.
    EXPECT_EQ(snapshot->getSelectedItemIndex(a.get()), 0u);
}

// Objects that come straight from allocate, without a read, hold zeros even in members that are
// required and have no default.
TEST(MirroredEditingClassesTest, TimeValuesStartAtZeroAndCompareAsNumbers) {
    modeltest::registeredModel();
    SmartPtr<core::TimeBase> time(dynamic_cast<core::TimeBase*>(core::TimeClass::getInstance()->allocate()));
    ASSERT_NE(time.get(), nullptr);
    EXPECT_EQ(time->getIntegralPart(), 0);
    EXPECT_EQ(time->getFractionalPart(), 0);
    // The lowest and highest allowed values go into the two parts at once, so a setter that
    // clamped, narrowed or mixed up the parts would show.
    time->doSetIntegralPart(std::numeric_limits<int32_t>::min());
    time->doSetFractionalPart(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(time->getIntegralPart(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(time->getFractionalPart(), std::numeric_limits<int32_t>::max());

    SmartPtr<core::TimeRangeBase> range(
        dynamic_cast<core::TimeRangeBase*>(core::TimeRangeClass::getInstance()->allocate()));
    ASSERT_NE(range.get(), nullptr);
    EXPECT_EQ(range->getStart(), 0.0);
    EXPECT_EQ(range->getDuration(), 0.0);
    range->doSetStart(-0.0); // equal to the stored 0.0: left alone
    // The sign bit has to be asked for, because -0.0 == 0.0 is true and an equality check could
    // not tell whether the negative zero had been stored.
    EXPECT_FALSE(std::signbit(range->getStart()));
    // NaN is unequal to everything, itself included, so a plain "differs from the old value" test
    // would store it. The duration is expected to stay at 0.0.
    range->doSetDuration(std::nan(""));
    EXPECT_EQ(range->getDuration(), 0.0);
    // An ordinary different value is stored, which shows that the setter ignored the two calls
    // above because of their values.
    range->doSetStart(2.5);
    EXPECT_EQ(range->getStart(), 2.5);
    // The engine's own change stores at once (without a connection nothing is queued).
    range->setStart(2.5);
    EXPECT_EQ(range->getStart(), 2.5);
}

// One object of each concrete class, read back from both codecs and written again to the same text.
TEST(MirroredEditingClassesTest, ObjectsTravelThroughBothCodecsUnchanged) {
    // The model reads binary data without being told the class, whereas readJson is given the
    // definition.
    pindra::core::Model* model = modeltest::registeredModel();
    // Also nested in the editor snapshot below. selected_items is inherited and comes first in the
    // member table but last in this text, so reading does not depend on the order of members.
    std::string const timeSnapshot =
        "{ class : \"mavro_core.time_selection_undo_snapshot_state(3505)\", data : { from_time : 1.5, to_time : 4.0, "
        "selected_items : [ { class : \"mavro_core.time(24)\", data : { integral_part : 3, fractional_part : -7 } } ] "
        "} }";
    // The values mostly differ from the defaults, for example 16 slices instead of 128 and follow
    // switched off instead of on, so a member lost on the way would not be hidden by its default.
    // Negative numbers and an exponent are included too.
    struct Case {
        ClassDefinition* definition;
        std::string text;
    } const cases[] = {
        {core::SliceToDeviceOperationClass::getInstance(),
         "{ class : \"mavro_core.slice_to_device_operation(1195)\", data : { slice_settings : { class : "
         "\"mavro_core.slice_to_device_settings(900)\", data : { slice_mode : 3, bounce_options : { class : "
         "\"mavro_core.bounce_options(1194)\", data : { } } } }, max_slices_to_create : 16, num_slices_created : 3, "
         "can_slice : true, cannot_slice_reason : \"none\" } }"},
        {core::SliceInPlaceOperationClass::getInstance(),
         "{ class : \"mavro_core.slice_in_place_operation(3539)\", data : { slice_settings : { class : "
         "\"mavro_core.slice_in_place_settings(3541)\", data : { slice_mode : 1001, grid_subdivision : "
         "3 } }, supports_slice_at_audio_markers : false } }"},
        {core::TimeSelectionUndoSnapshotStateClass::getInstance(), timeSnapshot},
        {core::EventSelectionUndoSnapshotStateClass::getInstance(),
         "{ class : \"mavro_core.event_selection_undo_snapshot_state(3506)\", data : { from_time : -1.0, to_time : "
         "0.0 } }"},
        {core::EditorSelectionUndoSnapshotStateClass::getInstance(),
         "{ class : \"mavro_core.editor_selection_undo_snapshot_state(3508)\", data : { "
         "event_or_time_selection_snapshot_state : " +
             timeSnapshot + " } }"},
        {core::AutomationFollowSettingsClass::getInstance(),
         "{ class : \"mavro_core.automation_follow_settings(780)\", data : { is_automation_follow_enabled : false } }"},
        {core::TimeRangeClass::getInstance(),
         "{ class : \"mavro_core.time_range(148)\", data : { start : 0.25, duration : 1e+20 } }"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        SmartPtr<ModelObject> object;
        // Only the first read is guarded. FAIL leaves the test at once, since the steps below need
        // the object, which is declared outside the block for their sake.
        try {
            object = readJson(c.definition, c.text);
        } catch (base::core::Exception const& e) {
            FAIL() << text(e.getMessage());
        }
        // These bytes are the reference for everything below: the binary copy, the JSON copy and
        // the clone must all encode to them.
        std::vector<unsigned char> const bytes = bytesOf(object.get());
        SmartPtr<ModelObject> fromBytes = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        EXPECT_EQ(bytesOf(fromBytes.get()), bytes);
        // The comparison starts from the text the writer produces and not from the row's text,
        // which may leave out defaults and order its members differently.
        std::string const json = jsonOf(object.get());
        SmartPtr<ModelObject> fromJson = readJson(c.definition, json);
        EXPECT_EQ(jsonOf(fromJson.get()), json);
        // Equal JSON alone would not notice a member that the JSON writer drops both times.
        // Encoding the JSON copy to binary and comparing it with the reference does.
        EXPECT_EQ(bytesOf(fromJson.get()), bytes);
        // The clone has to carry nested objects and list items as well, because they are part of
        // the compared bytes.
        EXPECT_EQ(bytesOf(object->clone().get()), bytes);
    }
}

// The fuzzer starts from these objects: each must read and write back to its own bytes.
TEST(MirroredEditingClassesTest, EverySeedOfTheFuzzCorpusWritesBackToItsOwnBytes) {
    pindra::core::Model* model = modeltest::registeredModel();
    // MODEL_GEN_TEST_DIR must be a string literal, as it is joined with the literal next to it.
    // Every entry found in the folder is opened as a seed, so nothing else may be kept there.
    std::vector<base::core::FilePath> seeds =
        base::core::fs.listChildPaths(base::core::FilePath(MODEL_GEN_TEST_DIR "/../fuzz/corpus"));
    // Guards against a wrong path or an emptied folder, where the loop would have little or
    // nothing to check and the test would pass unnoticed.
    EXPECT_GE(seeds.size(), 7u);
    for (base::core::FilePath const& seed : seeds) {
        SCOPED_TRACE(seed.getPath().getStdString());
        SmartPtr<base::core::InputStream> stream = base::core::fs.createInputStream(seed, nullptr);
        // The buffer takes its size from the file length, and the whole file is then read in one
        // call.
        std::vector<unsigned char> bytes(base::core::fs.getFileLength(seed));
        stream->readReqBytes(bytes.data(), bytes.size());
        try {
            SmartPtr<ModelObject> object =
                model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
            // It is not enough that a seed can be read: it must already be in the exact form the
            // writer produces. A change to the model or the binary format that alters those bytes
            // shows up here.
            EXPECT_EQ(bytesOf(object.get()), bytes);
        } catch (base::core::Exception const& e) {
            // Records the failure and goes on with the next seed, so one run names every seed that
            // cannot be read.
            ADD_FAILURE() << text(e.getMessage());
        }
    }
}

} // namespace

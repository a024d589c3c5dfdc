// Preview players, users and per-user settings, document states, file locations and checksums, and the
// preset, clip and synth documents: member order and ids, required members when reading, the operations
// the application invokes and the changes in both directions.
#include "base/core/BoxedValues.h"
#include "model-gen/mavro_core/AuthorizedUserSettingsClass.h"
#include "model-gen/mavro_core/BrowsingSessionStatePresetClass.h"
#include "model-gen/mavro_core/ClipOrPresetDocumentClass.h"
#include "model-gen/mavro_core/DesktopSettingsBase.h"
#include "model-gen/mavro_core/DesktopSettingsClass.h"
#include "model-gen/mavro_core/DocumentStateClass.h"
#include "model-gen/mavro_core/FileChecksumClass.h"
#include "model-gen/mavro_core/FilePreviewPlayerBase.h"
#include "model-gen/mavro_core/FilePreviewPlayerClass.h"
#include "src/main/model-cpp/preview/FilePreviewPlayer.h"
#include "model-gen/mavro_core/LoggedInUserClass.h"
#include "model-gen/mavro_core/MachineSpecificFileLocationBase.h"
#include "model-gen/mavro_core/MachineSpecificFileLocationClass.h"
#include "model-gen/mavro_core/MachineSpecificFileLocationsBase.h"
#include "model-gen/mavro_core/MachineSpecificFileLocationsClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/PerUserEngineSettingsBase.h"
#include "model-gen/mavro_core/PerUserEngineSettingsClass.h"
#include "model-gen/mavro_core/PresetDocumentBase.h"
#include "model-gen/mavro_core/PresetDocumentClass.h"
#include "model-gen/mavro_core/PreviewNotePlayerClass.h"
#include "model-gen/mavro_core/PreviewTrackGroupClass.h"
#include "model-gen/mavro_core/SynthDocumentClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using modeltest::withDefaults;

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;
using Members = std::vector<std::pair<int, std::string>>;

// Flattens a definition's member list into id and name pairs, in the order getMemberDefinitions
// gives them. One vector comparison then checks order, ids, names and number together. Inherited
// members are part of the list, which is why the expected lists below begin with the members of
// the parent class.
Members membersOf(ClassDefinition const* definition) {
    Members members;
    for (auto const& member : definition->getMemberDefinitions())
        members.emplace_back(member->getId(), modeltest::text(member->getName()));
    return members;
}

// Takes the first list by value, so the shared COMPONENT constant stays as it is and each case
// gets its own extended copy. The order matters: the inherited members come first, the class's own
// members after them.
Members plus(Members members, Members const& more) {
    members.insert(members.end(), more.begin(), more.end());
    return members;
}


// Must stay above COMPONENT: namespace-scope objects of one source file are initialised in the
// order of their definitions, and COMPONENT copies this pair while it is being built.
std::pair<int, std::string> const OBJECT_ID{14, "managed_object_ID"};
// The members that each class with the parent component starts with in the table below. A change
// to the component class therefore needs a change here and not in the single cases.
Members const COMPONENT{OBJECT_ID, {228, "in_ports"}, {229, "out_ports"}, {6194, "settings"}};

// Compares each class definition with a hand-written row. A row fails when a member is added,
// dropped, renamed, renumbered or moved, because the complete list has to be equal.
TEST(DocumentPreviewAndUsersTest, MembersComeInTheirOrderWithTheirIds) {
    modeltest::registeredModel();
    struct Case {
        ClassDefinition* definition;
        int id;
        char const* parent;
        // True for clip_or_preset_document alone; its two attachment flags appear again in the row
        // of preset_document, which derives from it.
        bool abstract;
        Members members;
    };
    // Two rows take their expected list from the parent definition instead of spelling it out: the
    // preview track group and the synth document add no members of their own, so their lists must
    // equal those of track_group and mavro_document.
    Case const cases[] = {
        {core::PreviewNotePlayerClass::getInstance(), 513, "component", false,
         plus(COMPONENT, {{1770, "do_start_playing_note"}, {1771, "do_stop_playing_note"}, {7047, "do_send_midi"},
                          {1772, "do_update_note_transpose"}, {1773, "do_update_note_amplitude"},
                          {1774, "do_update_note_pan"}, {1775, "do_update_note_timbre"},
                          {5806, "do_update_note_pressure"}})},
        {core::FilePreviewPlayerClass::getInstance(), 642, "component", false,
         plus(COMPONENT, {{10475, "is_shown"}, {2749, "preview_track_group"}, {2854, "preview_transport"}})},
        {core::PreviewTrackGroupClass::getInstance(), 641, "track_group", false,
         membersOf(core::TrackGroupClass::getInstance())},
        {core::LoggedInUserClass::getInstance(), 480, "object", false,
         {OBJECT_ID, {1285, "user_name"}, {2750, "user_id"}, {1286, "machine_id"}, {1294, "machine_name"},
          {1288, "machine_ip"}, {1287, "port"}}},
        {core::PerUserEngineSettingsClass::getInstance(), 640, "component", false,
         plus(COMPONENT, {{2748, "user_name"}, {9704, "file_preview_players"}})},
        {core::AuthorizedUserSettingsClass::getInstance(), 183, "object", false, {OBJECT_ID, {463, "user_name"}}},
        {core::DesktopSettingsClass::getInstance(), 17, "object", false, {OBJECT_ID, {17, "x"}, {18, "y"}}},
        {core::DocumentStateClass::getInstance(), 877, "engine_object", false,
         {OBJECT_ID, {4327, "shared_onset_timelines"}}},
        {core::MachineSpecificFileLocationClass::getInstance(), 42, "object", false,
         {OBJECT_ID, {56, "machine_name"}, {1229, "machine_id"}, {58, "user_name"}, {59, "absolute_path"}}},
        {core::MachineSpecificFileLocationsClass::getInstance(), 692, "object", false,
         {OBJECT_ID, {3163, "file_locations"}}},
        {core::FileChecksumClass::getInstance(), 482, "object", false, {OBJECT_ID, {22, "checksum"}}},
        {core::ClipOrPresetDocumentClass::getInstance(), 1378, "object", true,
         {OBJECT_ID, {5155, "has_attached_files"}, {5386, "has_attached_plugin_state_files"}}},
        {core::PresetDocumentClass::getInstance(), 1377, "clip_or_preset_document", false,
         {OBJECT_ID, {5155, "has_attached_files"}, {5386, "has_attached_plugin_state_files"},
          {5154, "file_references"}}},
        {core::SynthDocumentClass::getInstance(), 3520, "mavro_document", false,
         membersOf(core::MavroDocumentClass::getInstance())},
        {core::BrowsingSessionStatePresetClass::getInstance(), 1663, "object", false,
         {OBJECT_ID, {6092, "browsing_session_state"}}},
    };
    for (Case const& c : cases) {
        // The rows share the same assertions, so a failure is told apart by the class name in the
        // trace.
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(c.definition->getId(), c.id);
        // Looks at the direct parent and compares its name without the module: preset_document
        // must name clip_or_preset_document here, not object.
        EXPECT_EQ(modeltest::text(c.definition->getParentClass()->getName()), c.parent);
        EXPECT_EQ(c.definition->isAbstract(), c.abstract);
        EXPECT_FALSE(c.definition->hasDefaultConstructor());
        EXPECT_EQ(membersOf(c.definition), c.members);
    }
    // The synth and the Mavro document have equal member lists, so a mix-up of the two definitions
    // would not show in the lists. The pointers must differ. Both are cast to the common base so
    // that they can be compared.
    EXPECT_NE(static_cast<ClassDefinition*>(core::SynthDocumentClass::getInstance()),
              static_cast<ClassDefinition*>(core::MavroDocumentClass::getInstance()));
}

// Records every note and MIDI call that reaches the player.
class RecordingNotePlayer : public core::PreviewNotePlayer {
public:
    void doStartPlayingNote(int32_t c, int32_t k, float v) override { record("start", c, k, v); }
    void doStopPlayingNote(int32_t c, int32_t k, float v) override { record("stop", c, k, v); }
    void doSendMidi(int32_t s, int32_t d1, int32_t d2) override {
        calls.push_back("midi " + std::to_string(s) + " " + std::to_string(d1) + " " + std::to_string(d2));
    }
    void doUpdateNoteTranspose(int32_t c, int32_t k, float v) override { record("transpose", c, k, v); }
    void doUpdateNoteAmplitude(int32_t c, int32_t k, float v) override { record("amplitude", c, k, v); }
    void doUpdateNotePan(int32_t c, int32_t k, float v) override { record("pan", c, k, v); }
    void doUpdateNoteTimbre(int32_t c, int32_t k, float v) override { record("timbre", c, k, v); }
    void doUpdateNotePressure(int32_t c, int32_t k, float v) override { record("pressure", c, k, v); }
    // One line of text for each call, in the order of arrival, so that a test can check sequence,
    // arguments and number of calls with one comparison.
    std::vector<std::string> calls;

private:
    // Two decimals keep float noise out of the expected text: 0.8f is recorded as 0.80. The buffer
    // holds the longest line, since a nine-letter label, two numbers of 11 characters, three
    // blanks and a float of up to 43 characters make 77, plus the terminator.
    void record(char const* what, int32_t c, int32_t k, float v) {
        char text[96];
        std::snprintf(text, sizeof text, "%s %d %d %.2f", what, c, k, v);
        calls.emplace_back(text);
    }
};

// Drives the operations through their definitions with boxed arguments and looks at what arrives
// in the virtual hooks of the recording player.
TEST(DocumentPreviewAndUsersTest, NoteOperationsReachTheirHooksOnceWithTheirArguments) {
    modeltest::registeredModel();
    // Built with new, because allocating through the class definition would not give this
    // recording subclass. As with an object from a definition, afterAllocation has to be called
    // before use.
    SmartPtr<RecordingNotePlayer> player(new RecordingNotePlayer);
    player->afterAllocation();
    auto* d = core::PreviewNotePlayerClass::getInstance();
    using Arguments = std::vector<SmartPtr<Object>>;
    // Arguments travel as boxed objects, and their type is checked by the operation. An integer
    // belongs in i32 and a float in f; a box of another kind is refused like the empty pointer
    // further down.
    auto i32 = [](int32_t v) { return SmartPtr<Object>(new base::core::Int32(v)); };
    auto f = [](float v) { return SmartPtr<Object>(new base::core::Float(v)); };
    // These operations have no result, so invoke returns null. A null return thus says nothing
    // about success, and the proof that the hook ran is the recorded line.
    EXPECT_EQ(d->getDoSendMidiOperationDefinition()->invoke(player.get(), Arguments{i32(144), i32(60), i32(100)}),
              nullptr);
    EXPECT_EQ(d->getDoStartPlayingNoteOperationDefinition()->invoke(player.get(), Arguments{i32(0), i32(60), f(0.8f)}),
              nullptr);
    d->getDoStopPlayingNoteOperationDefinition()->invoke(player.get(), Arguments{i32(0), i32(60), f(0.0f)});
    // From here on channel and key change to 1 and 61 and each value is different, so that two
    // swapped hooks or arguments would show in the recorded text.
    d->getDoUpdateNoteTransposeOperationDefinition()->invoke(player.get(), Arguments{i32(1), i32(61), f(-2.0f)});
    d->getDoUpdateNoteAmplitudeOperationDefinition()->invoke(player.get(), Arguments{i32(1), i32(61), f(0.5f)});
    d->getDoUpdateNotePanOperationDefinition()->invoke(player.get(), Arguments{i32(1), i32(61), f(-0.25f)});
    d->getDoUpdateNoteTimbreOperationDefinition()->invoke(player.get(), Arguments{i32(1), i32(61), f(0.75f)});
    d->getDoUpdateNotePressureOperationDefinition()->invoke(player.get(), Arguments{i32(1), i32(61), f(1.0f)});
    // Eight invocations, eight lines: a hook called twice, left out or called out of turn makes
    // the vectors differ.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"midi 144 60 100", "start 0 60 0.80", "stop 0 60 0.00",
                                                       "transpose 1 61 -2.00", "amplitude 1 61 0.50",
                                                       "pan 1 61 -0.25", "timbre 1 61 0.75", "pressure 1 61 1.00"}));

    // Too few arguments or a missing one reach no hook.
    testing::internal::CaptureStderr();
    // Two arguments where three are needed: the count is checked before a hook is called.
    d->getDoSendMidiOperationDefinition()->invoke(player.get(), Arguments{i32(144), i32(60)});
    // The count is right but the last pointer is empty. Arguments are numbered from zero, so the
    // third one is reported as argument 2.
    d->getDoStartPlayingNoteOperationDefinition()->invoke(player.get(), Arguments{i32(0), i32(60), SmartPtr<Object>()});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused an invocation from the application: do_send_midi takes 3 arguments, not 2\n"
              "Refused an invocation from the application: argument 2 of do_start_playing_note is not a float\n");
    // Still the eight calls from before, so neither refused invocation reached the player.
    EXPECT_EQ(player->calls.size(), 8u);
}

// Uses both ways to change a value: doSetValue on the definition plays the application's change,
// while setIsShown on the object is the engine's own and is the one that sends a request.
TEST(DocumentPreviewAndUsersTest, IsShownIsTheEnginesToSendAndTheApplicationsToChange) {
    modeltest::registeredModel();
    auto player = withDefaults<core::FilePreviewPlayerBase>(core::FilePreviewPlayerClass::getInstance(), 7);
    auto* d = core::FilePreviewPlayerClass::getInstance()->getIsShownAttributeDefinition();
    EXPECT_FALSE(player->getIsShown());
    // The attribute reports that it is not settable, yet the doSetValue below takes effect. The
    // flag alone does not decide whether a change from the application is accepted.
    EXPECT_FALSE(d->isSettable());
    d->doSetValue(player.get(), true);
    EXPECT_TRUE(player->getIsShown());
    std::vector<std::string> sent = documenttest::sentBy(player.get(), [&](pindra::client::Client*) {
        // The value is true at this point. The first call changes it, the second repeats it, and
        // together they lead to a single request with value=false.
        player->setIsShown(false);
        player->setIsShown(false);
        // The same value, nothing pending: nothing for the application.
        d->doSetValue(player.get(), false);
    });
    EXPECT_EQ(sent, (std::vector<std::string>{"bool_value_change_request object_id=7 property_id=10475 value=false"}));
    // A fresh recording with the value already false: an equal value sends nothing, even as the
    // first call of a recording.
    EXPECT_TRUE(documenttest::sentBy(player.get(), [&](pindra::client::Client*) { player->setIsShown(false); }).empty());
}

TEST(DocumentPreviewAndUsersTest, DesktopCoordinatesCoalesceAndAnEqualChangeSendsNothing) {
    modeltest::registeredModel();
    auto desktop = withDefaults<core::DesktopSettingsBase>(core::DesktopSettingsClass::getInstance(), 7);
    auto* x = core::DesktopSettingsClass::getInstance()->getXAttributeDefinition();
    // Puts x at a known 0 before the recording starts, so this change is not part of the expected
    // list.
    x->doSetValue(desktop.get(), 0);
    std::vector<std::string> sent = documenttest::sentBy(desktop.get(), [&](pindra::client::Client*) {
        // Overwritten by the next line before anything goes out. Changes of one property are
        // merged and the last value wins, so -5 never appears in the list.
        desktop->setX(-5);
        // Larger than 2147483647, the largest 32-bit value, so a narrowing anywhere between the
        // setter, the request text and getX would change the number.
        x->setInt64Value(desktop.get(), 9000000000LL);
        // With its defaults y is 0 already, so this sets an equal value and adds no line.
        desktop->setY(0);
    });
    EXPECT_EQ(sent, (std::vector<std::string>{"int64_value_change_request object_id=7 property_id=17 value=9000000000"}));
    EXPECT_EQ(desktop->getX(), 9000000000LL);
}

// Reads one object of the core module from the text form, with all properties.
SmartPtr<ModelObject> read(ClassDefinition* definition, char const* text) {
    modeltest::registeredModel();
    // The smart pointer keeps the reader alive during the read and releases it on the way out,
    // also when readObject throws for a missing member.
    SmartPtr<pindra::json_io::JSONStreamingObjectInput> input(
        pindra::json_io::JSONStreamingObjectInput::create(String(text)));
    return SmartPtr<ModelObject>(definition->readObject(input.get(), pindra::core::ReadOptions::ALL_PROPERTIES));
}

// Each row is either read completely or fails with one exact message. The first two rows differ in
// machine_ip alone, which ties the refusal to that member.
TEST(DocumentPreviewAndUsersTest, RequiredMembersAreRefusedWhenMissingAndOthersTakeTheirDefaults) {
    modeltest::registeredModel();
    struct Case {
        ClassDefinition* definition;
        char const* text;
        char const* missing; // null: read fine
    };
    Case const cases[] = {
        {core::LoggedInUserClass::getInstance(),
         "{ class : \"mavro_core.logged_in_user(480)\", data : { user_name : \"ann\", user_id : 3, machine_id : \"m\", "
         "machine_name : \"studio\", machine_ip : \"10.0.0.2\", port : 7000 } }",
         nullptr},
        {core::LoggedInUserClass::getInstance(),
         "{ class : \"mavro_core.logged_in_user(480)\", data : { user_name : \"ann\", user_id : 3, machine_id : \"m\", "
         "machine_name : \"studio\", port : 7000 } }",
         "Required property machine_ip in class mavro_core.logged_in_user not found."},
        {core::DocumentStateClass::getInstance(), "{ class : \"mavro_core.document_state(877)\", data : { } }",
         "Required property shared_onset_timelines in class mavro_core.document_state not found."},
        {core::DesktopSettingsClass::getInstance(), "{ class : \"mavro_core.desktop_settings(17)\", data : { y : 4 } }",
         nullptr},
        {core::MachineSpecificFileLocationClass::getInstance(),
         "{ class : \"mavro_core.machine_specific_file_location(42)\", data : { machine_name : \"a\", "
         "machine_id : \"b\", user_name : \"c\" } }",
         "Required property absolute_path in class mavro_core.machine_specific_file_location not found."},
        {core::MachineSpecificFileLocationsClass::getInstance(),
         "{ class : \"mavro_core.machine_specific_file_locations(692)\", data : { } }", nullptr},
        {core::FileChecksumClass::getInstance(), "{ class : \"mavro_core.file_checksum(482)\", data : { } }",
         "Required property checksum in class mavro_core.file_checksum not found."},
        {core::BrowsingSessionStatePresetClass::getInstance(),
         "{ class : \"mavro_core.browsing_session_state_preset(1663)\", data : { } }",
         "Required property browsing_session_state in class mavro_core.browsing_session_state_preset not found."},
        {core::PresetDocumentClass::getInstance(), "{ class : \"mavro_core.preset_document(1377)\", data : { } }",
         nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // The try block is inside the loop, so an expected exception ends its own row and the
        // following rows still run.
        try {
            SmartPtr<ModelObject> object = read(c.definition, c.text);
            // Reached only when nothing was thrown, so a row that names a missing member has
            // failed here.
            EXPECT_EQ(c.missing, nullptr) << "read although a required member is missing";
            // The casts choose the extra checks by the type that was read; for other classes they
            // give null and the block is skipped. The text of this row has y and no x, so x must
            // take its default 0.
            if (auto* desktop = dynamic_cast<core::DesktopSettingsBase*>(object.get())) {
                EXPECT_EQ(desktop->getX(), 0);
                EXPECT_EQ(desktop->getY(), 4);
            }
            // Read from empty data. The two flags have opposite defaults, false and true, so a
            // reader that just zeroes the members would be noticed.
            if (auto* preset = dynamic_cast<core::PresetDocumentBase*>(object.get())) {
                EXPECT_FALSE(preset->getHasAttachedFiles());
                EXPECT_TRUE(preset->getHasAttachedPluginStateFiles());
                EXPECT_EQ(preset->getFileReferenceCount(), 0u);
            }
            // A list that is absent from the text is read as an empty list and is not reported as
            // missing.
            if (auto* locations = dynamic_cast<core::MachineSpecificFileLocationsBase*>(object.get())) {
                EXPECT_EQ(locations->getFileLocationCount(), 0u);
            }
        } catch (pindra::core::MissingPropertyException const& e) {
            // Has to be an assertion that stops the test: for a row that should read fine the
            // pointer is null, and the next line would compare a string with it.
            ASSERT_NE(c.missing, nullptr) << modeltest::text(e.getMessage());
            EXPECT_EQ(modeltest::text(e.getMessage()), c.missing);
        }
    }
}

// Records the framework's announcements of list changes.
class RecordingSettings : public core::PerUserEngineSettingsBase {
public:
    // Notes the index and then passes the call on, so the base class still does its part of the
    // insertion.
    void aboutToInsertItem(pindra::core::OneToManyRelationship* r, ModelObject* item, unsigned long index) override {
        announced.push_back("insert " + std::to_string(index));
        PerUserEngineSettingsBase::aboutToInsertItem(r, item, index);
    }
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* r) override {
        announced.push_back("clear");
        PerUserEngineSettingsBase::aboutToRemoveAllItems(r);
    }
    std::vector<std::string> announced;
};

// Changes the list through the relationship definition, as the application does, and checks what
// the settings object is told about it.
TEST(DocumentPreviewAndUsersTest, FilePreviewPlayerListsKeepOrderAndAnEmptyClearAnnouncesNothing) {
    modeltest::registeredModel();
    SmartPtr<RecordingSettings> settings(new RecordingSettings);
    settings->afterAllocation();
    auto* list = core::PerUserEngineSettingsClass::getInstance()->getFilePreviewPlayersRelationshipDefinition();
    // Clearing while the list is empty must leave no trace: the expected announcements at the end
    // start with an insert, not with a clear.
    list->doRemoveAllItems(settings.get());
    // These pointers keep the players alive after they leave the list, so their parent can still
    // be examined.
    std::vector<SmartPtr<core::FilePreviewPlayer>> players;
    for (int i = 0; i < 3; ++i)
        players.push_back(withDefaults<core::FilePreviewPlayer>(core::FilePreviewPlayerClass::getInstance(), 30 + i));
    list->doAddItem(settings.get(), players[0].get(), 0);
    list->doAddItem(settings.get(), players[1].get(), 1);
    // The third player was never added. For an item that is not in the list the index is the
    // number of items, here 2, and not -1.
    EXPECT_EQ(settings->getFilePreviewPlayerIndex(players[2].get()), 2u);
    EXPECT_EQ(settings->getFilePreviewPlayerAt(1), players[1].get());
    // Being in the list makes the settings' relationship the parent of the player; removal has to
    // set it back to null.
    EXPECT_EQ(players[1]->getParentRelationship(), settings->getFilePreviewPlayersRelationship());
    list->doRemoveItem(settings.get(), players[1].get(), 1, false);
    EXPECT_EQ(settings->getFilePreviewPlayerCount(), 1u);
    EXPECT_EQ(players[1]->getParentRelationship(), nullptr);
    list->doRemoveAllItems(settings.get());
    // One line for each insertion and one for the clear of a list that still had an item. The
    // single removal leaves no line because this class does not override a hook for it.
    EXPECT_EQ(settings->announced, (std::vector<std::string>{"insert 0", "insert 1", "clear"}));
}

TEST(DocumentPreviewAndUsersTest, FixedMembersRefuseTheApplicationsChange) {
    modeltest::registeredModel();
    auto location = withDefaults<core::MachineSpecificFileLocationBase>(
        core::MachineSpecificFileLocationClass::getInstance(), 7);
    auto* d = core::MachineSpecificFileLocationClass::getInstance();
    // initValue gives a fixed member its first value and is not refused, unlike the doSetValue
    // below.
    d->getAbsolutePathAttributeDefinition()->initValue(location.get(), String("/a.wav"));
    EXPECT_FALSE(d->getAbsolutePathAttributeDefinition()->isSettable());
    testing::internal::CaptureStderr();
    // The refusal is a line on stderr and nothing more: no exception, no abort, and the old path
    // stays in place.
    d->getAbsolutePathAttributeDefinition()->doSetValue(location.get(), String("/b.wav"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: The value of the absolute_path attribute cannot be changed\n");
    EXPECT_EQ(location->getAbsolutePath(), String("/a.wav"));
}

} // namespace

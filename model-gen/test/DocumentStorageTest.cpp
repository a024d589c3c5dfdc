// The document root's storage: what the engine's setters queue for the application, what the
// application's changes run, the list bookkeeping, and the operations in both directions.
#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "model-gen/mavro_core/CueMixValueAtomBase.h"
#include "model-gen/mavro_core/CueMixValueAtomClass.h"
#include "model-gen/mavro_core/LoggedInUserBase.h"
#include "model-gen/mavro_core/LoggedInUserClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/MetronomeBase.h"
#include "model-gen/mavro_core/MetronomeClass.h"
#include "model-gen/mavro_core/TransportClass.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/requests/SetPointerValueToNullChangeRequest.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/Metronome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using mvr::core::MavroDocumentClass;
using pindra::core::ModelObject;

// Records the operations that reach the hand-written class and the framework's change announcements.
class RecordingDocument : public mvr::core::MavroDocument {
public:
    // The operation overrides only note the call and do not pass it on to MavroDocument, so a test
    // can invoke even the audio thread crash and see nothing but a line in calls.
    void askEngineToProcessRenderQueue() override { calls.push_back("process_render_queue"); }
    void askEngineToRenderForTest(String const& outputFile, double start, double end) override {
        // std::to_string writes six decimals, so an end of 16.0 is recorded as 16.000000.
        calls.push_back("render_for_test " + outputFile.getStdString() + " " + std::to_string(start) + " " +
                        std::to_string(end));
    }
    void askEngineToHidePluginWindows() override { calls.push_back("hide_plugin_windows"); }
    void askEngineToShowPluginWindows() override { calls.push_back("show_plugin_windows"); }
    void applicationHasBecomeActive() override { calls.push_back("active"); }
    void applicationWillBecomeInactive() override { calls.push_back("inactive"); }
    void crashEngineAudioThread() override { calls.push_back("crash_audio_thread"); }
    void askEngineToClearAllBuffers() override { calls.push_back("clear_all_buffers"); }

    // The announcement overrides note the event first and then forward it, so the framework's own
    // handling still takes place. The flag is written as a word: replacing the cue mix gives
    // "change cue_mix true".
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship* relationship, ModelObject* value,
                                           bool deleted) override {
        announced.push_back("change " + name(relationship->getDefinition()) + (deleted ? " true" : " false"));
        MavroDocument::aboutToChangeOneToOneRelationship(relationship, value, deleted);
    }
    void aboutToInsertItem(pindra::core::OneToManyRelationship* relationship, ModelObject* item,
                           unsigned long index) override {
        // The index is the requested position at the time of the insertion; later insertions in
        // front of it do not alter the recorded line.
        announced.push_back("insert " + name(relationship->getDefinition()) + " " + std::to_string(index));
        MavroDocument::aboutToInsertItem(relationship, item, index);
    }
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* relationship) override {
        announced.push_back("clear " + name(relationship->getDefinition()));
        MavroDocument::aboutToRemoveAllItems(relationship);
    }

    // Operations that arrived, in order of arrival.
    std::vector<std::string> calls;
    // Relationship changes announced, in order. Attribute changes and the removal of a single item
    // have no override here and leave no line.
    std::vector<std::string> announced;

private:
    static std::string name(pindra::core::MemberDefinition const* definition) {
        return modeltest::text(definition->getName());
    }
};

// Makes a document ready for use: the model is registered first, then the object is allocated,
// given its default values and finally the id 7, which the expected requests show as object_id=7.
SmartPtr<RecordingDocument> newDocument() {
    modeltest::registeredModel();
    SmartPtr<RecordingDocument> document(new RecordingDocument);
    document->afterAllocation();
    // The defaults are what the tests compare against. Post fader cue starts as false, for
    // example, so setting it to false later is no change.
    for (pindra::core::PropertyDefinition* property : MavroDocumentClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(document.get());
    document->initId(7);
    return document;
}

template <typename T>
SmartPtr<T> allocate(pindra::core::ClassDefinition* definition, int32_t id) {
    // Unlike newDocument(), this runs no default initialisation of the properties; the objects
    // serve as targets and list items, told apart by pointer and id.
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    object->initId(id);
    // The cast is checked: if the definition makes an object that is not a T, the result is a null
    // pointer and the object is released on return.
    return SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// What the engine's side, run on the object-manager thread of a client that holds the document, leaves in
// the client's reduction buffer.
std::vector<std::string> sentBy(std::function<void(RecordingDocument*, pindra::client::Client*)> const& act,
                                SmartPtr<RecordingDocument> document = newDocument()) {
    // The document parameter is held by a smart pointer for the whole call, and its default
    // argument is evaluated anew each time, so a caller that passes none gets a fresh document.
    return documenttest::sentBy(document.get(), [&](pindra::client::Client* client) { act(document.get(), client); });
}

// Table test of the engine-side setters. Each case acts on its own document and lists the exact
// requests that must be left in the reduction buffer, in order; an empty list means that nothing
// may be queued.
TEST(DocumentStorageTest, EngineSettersQueueForTheApplicationAsThePartsSay) {
    struct Case {
        char const* name;
        std::function<void(RecordingDocument*)> act;
        std::vector<std::string> sent;
    };
    Case const cases[] = {
        {"repeated reducible values coalesce into the last",
         [](RecordingDocument* d) {
             // Four calls leave two requests. The two sets of 128 end as one, and of the track
             // counts 2 and 3 only the 3 goes out.
             d->setTotalProcessingDelay(128);
             d->setTotalProcessingDelay(128);
             d->setElastiqueTrackCount(2);
             d->setElastiqueTrackCount(3);
             // The setter stores the attribute at once; the getter does not wait for the
             // application to answer.
             EXPECT_EQ(d->getTotalProcessingDelay(), 128);
             EXPECT_EQ(d->getElastiqueTrackCount(), 3);
         },
         {"int32_value_change_request object_id=7 property_id=3020 value=128",
          "int32_value_change_request object_id=7 property_id=9719 value=3"}},
        {"a value equal to the stored one queues nothing",
         [](RecordingDocument* d) {
             // These three values are the defaults that newDocument() stored, so each call is a
             // set to the same value.
             d->setPostFaderCue(false);
             d->setEngineSharedMemoryBlockSize(0);
             d->setCompensateLatencyForAudioRecording(true);
         },
         {}},
        {"the preset flags are never coalesced",
         [](RecordingDocument* d) {
             // Both the true and the following false have to go out, in that order; sending only
             // the last would hide from the application that an assignment had begun.
             d->setIsAssigningPreset(true);
             d->setIsAssigningPreset(false);
             d->setIsAssigningPluginPreset(true);
             EXPECT_TRUE(d->getIsAssigningPluginPreset());
         },
         {"bool_value_change_request object_id=7 property_id=5340 value=true",
          "bool_value_change_request object_id=7 property_id=5340 value=false",
          "bool_value_change_request object_id=7 property_id=5342 value=true"}},
        {"the settable one-to-one relationships ask for a pointer change and keep their target",
         [](RecordingDocument* d) {
             SmartPtr<mvr::core::CueMixValueAtomBase> mix =
                 allocate<mvr::core::CueMixValueAtomBase>(mvr::core::CueMixValueAtomClass::getInstance(), 30);
             // doSetValue is the application's way in: it stores the target directly and queues
             // nothing, which is why the expected list has no request for this step.
             MavroDocumentClass::getInstance()->getCueMixRelationshipDefinition()->doSetValue(d, mix.get());
             d->setCueMix(nullptr);
             // A relationship setter only asks. The old target stays until the application's
             // change arrives, in contrast to the attributes above, which change immediately.
             EXPECT_EQ(d->getCueMix(), mix.get());
             SmartPtr<mvr::core::Transport> transport =
                 allocate<mvr::core::Transport>(mvr::core::TransportClass::getInstance(), 31);
             d->setTransport(transport.get());
             // Still null for the same reason, although the request for object 31 is already
             // queued.
             EXPECT_EQ(d->getTransport(), nullptr);
             // No target was put in before this call, and a request goes out all the same: the
             // relationships do not drop a repeated value as the attributes do.
             d->setCpuLoadBuffer(nullptr);
         },
         {"set_pointer_value_to_null_change_request object_id=7 property_id=10661",
          "set_pointer_value_to_object_change_request object_id=7 property_id=3033 to_object_id=31",
          "set_pointer_value_to_null_change_request object_id=7 property_id=4867"}},
        {"the engine's operations go out one by one without arguments",
         [](RecordingDocument* d) {
             // Two equal invocations stay two requests, because an operation is an event and
             // merging would lose one.
             d->engineConnected();
             d->engineConnected();
             d->deviceStoppedResponding();
             d->engineFinishedTestRendering();
         },
         {"invoke_operation_request object_id=7 operation_id=97", "invoke_operation_request object_id=7 operation_id=97",
          "invoke_operation_request object_id=7 operation_id=5968",
          "invoke_operation_request object_id=7 operation_id=100"}},
    };
    // No document is passed to sentBy, so no state or queued request carries over from one case to
    // the next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentBy([&](RecordingDocument* d, pindra::client::Client*) { c.act(d); }), c.sent);
    }
}

// Changes coming from the application go through doSetValue on the definitions. The getters show
// whether a value was taken, and the announcements must stay empty.
TEST(DocumentStorageTest, ChangesFromTheApplicationStoreOnlyADifferentValue) {
    SmartPtr<RecordingDocument> document = newDocument();
    auto* definition = MavroDocumentClass::getInstance();
    definition->getPostFaderCueAttributeDefinition()->doSetValue(document.get(), false);
    EXPECT_FALSE(document->getPostFaderCue());
    definition->getPostFaderCueAttributeDefinition()->doSetValue(document.get(), true);
    EXPECT_TRUE(document->getPostFaderCue());
    // The preset flags are changed by the application like any other attribute.
    definition->getIsAssigningPresetAttributeDefinition()->doSetValue(document.get(), true);
    // doSetValue accepts this attribute, whereas the generic setBoolValue on the same definition
    // stops the process, as the death test below shows.
    EXPECT_TRUE(document->getIsAssigningPreset());
    definition->getProjectDirPathAttributeDefinition()->doSetValue(document.get(), String("/home/u/project"));
    EXPECT_EQ(document->getProjectDirPath(), String("/home/u/project"));
    definition->getLaunchQuantizationAttributeDefinition()->doSetValue(document.get(),
                                                                      &mvr::core::LaunchQuantization::QUARTER_VALUE);
    // Enumeration values are compared by address, so the stored pointer must be the very
    // QUARTER_VALUE object.
    EXPECT_EQ(document->getLaunchQuantization(), &mvr::core::LaunchQuantization::QUARTER_VALUE);
    // A value of another enumeration is no launch quantization.
    definition->getLaunchQuantizationAttributeDefinition()->doSetValue(
        document.get(), &mvr::core::ClipLauncherPostRecordingAction::STOP_VALUE);
    // The foreign value is dropped without stopping, and the quarter set before remains.
    EXPECT_EQ(document->getLaunchQuantization(), &mvr::core::LaunchQuantization::QUARTER_VALUE);
    // Only relationship changes are recorded, so a line here would mean that an attribute change
    // went through a relationship hook.
    EXPECT_TRUE(document->announced.empty());
}

// Setting an owned target links its parent relationship to the document and replacing it unlinks
// the old one. The transport is merely referred to, so its parent stays null.
TEST(DocumentStorageTest, OwnedTargetsGetTheDocumentAsParentAndTheSharedTransportDoesNot) {
    SmartPtr<RecordingDocument> document = newDocument();
    auto* definition = MavroDocumentClass::getInstance();
    SmartPtr<mvr::core::CueMixValueAtomBase> first =
        allocate<mvr::core::CueMixValueAtomBase>(mvr::core::CueMixValueAtomClass::getInstance(), 40);
    SmartPtr<mvr::core::CueMixValueAtomBase> second =
        allocate<mvr::core::CueMixValueAtomBase>(mvr::core::CueMixValueAtomClass::getInstance(), 41);
    definition->getCueMixRelationshipDefinition()->doSetValue(document.get(), first.get());
    EXPECT_EQ(first->getParentRelationship(), document->getCueMixRelationship());
    // Setting the same target again is no change and must not be announced.
    definition->getCueMixRelationshipDefinition()->doSetValue(document.get(), first.get());
    definition->getCueMixRelationshipDefinition()->doSetValue(document.get(), second.get());
    // The replaced atom has to lose its parent, or it would still claim to belong to the document.
    EXPECT_EQ(first->getParentRelationship(), nullptr);
    EXPECT_EQ(second->getParentRelationship(), document->getCueMixRelationship());
    EXPECT_EQ(document->getCueMix(), second.get());

    SmartPtr<mvr::core::TransportBase> transport =
        allocate<mvr::core::TransportBase>(mvr::core::TransportClass::getInstance(), 42);
    definition->getTransportRelationshipDefinition()->doSetValue(document.get(), transport.get());
    EXPECT_EQ(document->getTransport(), transport.get());
    EXPECT_EQ(transport->getParentRelationship(), nullptr);
    // Three cue mix sets give two lines: nothing to first, then first to second, with the repeat
    // in between left out. The flag is true for the owned cue mix and false for the shared
    // transport.
    EXPECT_EQ(document->announced, (std::vector<std::string>{"change cue_mix true", "change cue_mix true",
                                                             "change transport false"}));
}

// Follows one list through insertion, lookup, removal and clearing, checking the order of the
// items, their parent links and the announcements.
TEST(DocumentStorageTest, ListsKeepTheOrderOfInsertionAndTheirItemsParent) {
    SmartPtr<RecordingDocument> document = newDocument();
    auto* users = MavroDocumentClass::getInstance()->getLoggedInUsersRelationshipDefinition();
    std::vector<SmartPtr<mvr::core::LoggedInUserBase>> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(allocate<mvr::core::LoggedInUserBase>(mvr::core::LoggedInUserClass::getInstance(), 50 + i));
    // Never added to the list; it serves to look up an item that is not there.
    SmartPtr<mvr::core::LoggedInUserBase> stranger =
        allocate<mvr::core::LoggedInUserBase>(mvr::core::LoggedInUserClass::getInstance(), 60);

    // Clearing an empty list is allowed and announces nothing, so the expected announcements start
    // with the first insertion.
    document->doClearPortObservers();
    users->doAddItem(document.get(), made[0].get(), 0);
    users->doAddItem(document.get(), made[1].get(), 1);
    // Inserting at 0 moves the others back: the list [0, 1] becomes [2, 0, 1], written as indexes
    // into made.
    users->doAddItem(document.get(), made[2].get(), 0);
    ASSERT_EQ(document->getLoggedInUserCount(), 3u);
    EXPECT_EQ(document->getLoggedInUserAt(0), made[2].get());
    EXPECT_EQ(document->getLoggedInUserAt(1), made[0].get());
    EXPECT_EQ(document->getLoggedInUserAt(2), made[1].get());
    for (auto const& user : made)
        EXPECT_EQ(user->getParentRelationship(), document->getLoggedInUsersRelationship());
    // An item that is not in the list gets the item count as its index, here 3, so callers must
    // compare with the count and not with a negative number.
    EXPECT_EQ(document->getLoggedInUserIndex(stranger.get()), 3u);
    EXPECT_EQ(document->getLoggedInUserIndex(made[1].get()), 2u);

    // The index has to be the item's present position. made[0] was inserted at 0 but stands at 1
    // since made[2] was put in front of it.
    users->doRemoveItem(document.get(), made[0].get(), 1, false);
    EXPECT_EQ(made[0]->getParentRelationship(), nullptr);
    EXPECT_EQ(document->getLoggedInUserCount(), 2u);
    users->doRemoveAllItems(document.get());
    EXPECT_EQ(document->getLoggedInUserCount(), 0u);
    // Clearing unlinks the parent of the items it drops, just as a single removal does.
    EXPECT_EQ(made[2]->getParentRelationship(), nullptr);
    // The list is already empty, so this second clear adds no line and the expected list ends with
    // one "clear".
    users->doRemoveAllItems(document.get());
    EXPECT_EQ(document->announced,
              (std::vector<std::string>{"insert logged_in_users 0", "insert logged_in_users 1",
                                        "insert logged_in_users 0", "clear logged_in_users"}));
}

// Invokes each operation through its definition, as a request from the application would, and
// checks that the matching method of the document ran, in the order of the invocations.
TEST(DocumentStorageTest, OperationsFromTheApplicationReachTheirMethodsWithTheArgumentsInOrder) {
    SmartPtr<RecordingDocument> document = newDocument();
    auto* d = MavroDocumentClass::getInstance();
    using Arguments = std::vector<SmartPtr<Object>>;
    // Arguments travel as boxed objects: a string in a Value<String>, the beat times in Double.
    // The invocation unpacks them before calling the typed method.
    SmartPtr<Object> path(new base::core::Value<String>(String("/tmp/test.wav")));
    SmartPtr<Object> start(new base::core::Double(0.0));
    SmartPtr<Object> end(new base::core::Double(16.0));
    // The operation has no result, so the invocation answers null.
    EXPECT_EQ(d->getAskEngineToProcessRenderQueueOperationDefinition()->invoke(document.get(), {}), nullptr);
    // Start and end have the same type, so only their different values, 0 and 16, would reveal
    // that they had been swapped.
    d->getAskEngineToRenderForTestOperationDefinition()->invoke(document.get(), Arguments{path, start, end});
    d->getAskEngineToHidePluginWindowsOperationDefinition()->invoke(document.get(), {});
    d->getAskEngineToShowPluginWindowsOperationDefinition()->invoke(document.get(), {});
    d->getApplicationHasBecomeActiveOperationDefinition()->invoke(document.get(), {});
    d->getApplicationWillBecomeInactiveOperationDefinition()->invoke(document.get(), {});
    d->getCrashEngineAudioThreadOperationDefinition()->invoke(document.get(), {});
    d->getAskEngineToClearAllBuffersOperationDefinition()->invoke(document.get(), {});
    EXPECT_EQ(document->calls,
              (std::vector<std::string>{"process_render_queue", "render_for_test /tmp/test.wav 0.000000 16.000000",
                                        "hide_plugin_windows", "show_plugin_windows", "active", "inactive",
                                        "crash_audio_thread", "clear_all_buffers"}));
}

// Bad arguments from the application must not stop the engine. The invocation reports one line on
// standard error, answers null and leaves the method uncalled.
TEST(DocumentStorageTest, AnInvocationWithTooFewOrMistypedArgumentsIsRefusedAndReported) {
    SmartPtr<RecordingDocument> document = newDocument();
    auto* operation = MavroDocumentClass::getInstance()->getAskEngineToRenderForTestOperationDefinition();
    using Arguments = std::vector<SmartPtr<Object>>;
    SmartPtr<Object> path(new base::core::Value<String>(String("/tmp/test.wav")));
    SmartPtr<Object> number(new base::core::Double(1.0));
    SmartPtr<Object> flag(new base::core::BoolObject(true));
    struct Case {
        char const* name;
        Arguments arguments;
        std::string error;
    };
    // The count is checked before the types, and the report names the first argument that does not
    // fit: three numbers fail at argument 0 although the other two are fine. A null argument is
    // reported as the wrong type.
    Case const cases[] = {
        {"none", {},
         "Refused an invocation from the application: ask_engine_to_render_for_test takes 3 arguments, not 0\n"},
        {"one", {path},
         "Refused an invocation from the application: ask_engine_to_render_for_test takes 3 arguments, not 1\n"},
        {"a number for the path", {number, number, number},
         "Refused an invocation from the application: argument 0 of ask_engine_to_render_for_test is not a string\n"},
        {"a flag for a beat time", {path, number, flag},
         "Refused an invocation from the application: argument 2 of ask_engine_to_render_for_test is not a double\n"},
        {"a missing beat time", {path, SmartPtr<Object>(), number},
         "Refused an invocation from the application: argument 1 of ask_engine_to_render_for_test is not a double\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts and ends within each case, so every message is compared on its own.
        testing::internal::CaptureStderr();
        // Null is also the answer of a successful call, so the refusal shows only in the message
        // and in the empty calls.
        EXPECT_EQ(operation->invoke(document.get(), c.arguments), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    }
    // Checked once after all the cases, since they share one document: a single call that slipped
    // through would show here.
    EXPECT_TRUE(document->calls.empty());
}

// A member that only reading the document sets: the application's change is its mistake, refused, and the
// engine goes on with the target it has.
TEST(DocumentStorageTest, AChangeFromTheApplicationToAFixedRelationshipIsRefusedAndTheEngineGoesOn) {
    SmartPtr<RecordingDocument> document = newDocument();
    auto* definition = MavroDocumentClass::getInstance()->getMetronomeRelationshipDefinition();
    SmartPtr<mvr::core::MetronomeBase> metronome =
        allocate<mvr::core::MetronomeBase>(mvr::core::MetronomeClass::getInstance(), 70);
    // initValue puts the first metronome in place without the settable check that doSetValue
    // makes.
    definition->initValue(document.get(), metronome.get());
    SmartPtr<mvr::core::MetronomeBase> other =
        allocate<mvr::core::MetronomeBase>(mvr::core::MetronomeClass::getInstance(), 71);

    // One capture spans both attempts, the direct doSetValue and the change request, so two
    // identical lines are expected.
    testing::internal::CaptureStderr();
    definition->doSetValue(document.get(), other.get());
    // The way a change request from the application takes.
    std::vector<std::string> sent = sentBy(
        [](RecordingDocument* d, pindra::client::Client* client) {
            // 401 is the property id under which the request finds the metronome relationship.
            // Applying it to the client leads to the same refusal as the direct call.
            pindra::protocol::SetPointerValueToNullChangeRequest::create(d->getManagedObjectId(), 401)
                ->applyToClient(client);
        },
        document);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: metronome is not settable\n"
              "Refused a change from the application: metronome is not settable\n");
    // The refusal is only reported locally; no request goes back to the application.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(static_cast<mvr::core::MetronomeBase*>(document->getMetronome()), metronome.get());
    // A refused target must be left untouched, without a parent link to a document that does not
    // hold it.
    EXPECT_EQ(other->getParentRelationship(), nullptr);
    // The check comes before the announcement, so no listener hears of a change that does not
    // happen.
    EXPECT_TRUE(document->announced.empty());
}

} // namespace

namespace {

// The engine's own generic set of a member it may not set is a programming error and stops.
TEST(DocumentStorageDeathTest, TheEnginesGenericSetOfAMemberItMayNotSetStops) {
    // The threadsafe style runs the test anew in a child process instead of continuing from a bare
    // fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SmartPtr<RecordingDocument> document = newDocument();
    auto* d = MavroDocumentClass::getInstance();
    // Only the generic setter stops. The typed setIsAssigningPreset stores and queues the same
    // value, as the table test above shows.
    EXPECT_DEATH(d->getIsAssigningPresetAttributeDefinition()->setBoolValue(document.get(), true),
                 "Illegal state: The value of the is_assigning_preset attribute cannot be changed");
    // Passing null is no exception: the relationship refuses any set by the engine. The same
    // message that is merely reported for the application ends the process here.
    EXPECT_DEATH(d->getMetronomeRelationshipDefinition()->setValue(document.get(), nullptr),
                 "Illegal state: metronome is not settable");
}

} // namespace

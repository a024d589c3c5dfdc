// The engine configuration: its schema defaults, the hooks that copy settings into the process-wide
// values other threads read, init(), and the operations it sends or receives.
#include "base/core/Assert.h"
#include "base/core/BoxedValues.h"
#include "model-gen/mavro_engine_configuration/DrevanoSettingsClass.h"
#include "model-gen/mavro_engine_configuration/EngineConfigurationClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/client/Client.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/ServerConnection.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "src/main/model-cpp/engine_configuration/DrevanoEngineSettings.h"
#include "src/main/model-cpp/engine_configuration/DrevanoSettings.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using mvr::engine_configuration::DrevanoSettings;
using mvr::engine_configuration::DrevanoSettingsClass;
using mvr::engine_configuration::EngineConfiguration;
using mvr::engine_configuration::EngineConfigurationClass;
using pindra::core::ModelObject;

// The runtime's side, recorded: which service ids the configuration asked it to act on.
class RecordingEngineConfiguration : public EngineConfiguration {
public:
    // Records the id as the object holds it at the time of the call, so a test also sees whether
    // the attribute was stored before the runtime was asked to act.
    void connectToActiveDocumentOrOpenDeviceOrCloseDevice() override { applied.push_back(getActiveDocumentServiceId()); }
    void setMainThreadPluginHostTracing(bool trace) override { mainThreadTracing.push_back(trace); }
    // One entry is added for each call, so comparing the whole vector checks the number of calls
    // as well as their values.
    std::vector<int32_t> applied;
    std::vector<bool> mainThreadTracing;
};

// Takes a new object and puts it into a SmartPtr before anything else touches it. The object comes
// from the caller because the recording subclass has to be made with new: the class definition
// knows nothing of it. The definition then fills in its properties with their schema defaults.
template <typename T>
SmartPtr<T> withDefaults(T* object, pindra::core::ClassDefinition* definition) {
    SmartPtr<T> result(object);
    result->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(result.get());
    return result;
}

// The object is of the recording subclass but is set up through the definition of its base class,
// so the attribute definitions used in the tests work on it unchanged. The model is registered
// first, as the definitions belong to it.
SmartPtr<RecordingEngineConfiguration> makeConfiguration() {
    modeltest::registeredModel();
    return withDefaults(new RecordingEngineConfiguration, EngineConfigurationClass::getInstance());
}

// Unlike makeConfiguration(), this does not register the model, so callers do that first. The
// settings class needs no recording subclass and is allocated by its own definition. The check is
// an EXPECT because googletest's ASSERT macros cannot be used in a function that returns a value.
SmartPtr<DrevanoSettings> makeDrevanoSettings() {
    SmartPtr<ModelObject> object(DrevanoSettingsClass::getInstance()->allocate());
    auto* settings = dynamic_cast<DrevanoSettings*>(object.get());
    EXPECT_NE(settings, nullptr);
    return withDefaults(settings, DrevanoSettingsClass::getInstance());
}

TEST(EngineConfigurationTest, SchemaDefaultsHaveAssertionsOnAndEverythingElseOff) {
    modeltest::registeredModel();
    SmartPtr<RecordingEngineConfiguration> c = makeConfiguration();
    EXPECT_TRUE(c->getAreEngineAssertionsEnabled());
    EXPECT_FALSE(c->getIsEngineActive());
    EXPECT_FALSE(c->getAlwaysPlayMetronomeDuringPreRoll());
    EXPECT_FALSE(c->getShouldDetectEngineMemoryLeaks());
    EXPECT_FALSE(c->getShouldCheckDocumentInvariants());
    EXPECT_FALSE(c->getShouldTraceInPluginHost());
    EXPECT_FALSE(c->getShouldDebugPluginHost());
    EXPECT_FALSE(c->getPlayPartialNotes());
    EXPECT_EQ(c->getActiveDocumentServiceId(), 0);
    EXPECT_EQ(c->getRecordingCorrectionOffset(), 0);
    EXPECT_EQ(c->getNativeParentWindowHandle(), 0);
    EXPECT_EQ(c->getPluginHostExecutable32(), String());
    EXPECT_EQ(c->getPluginHostExecutable64(), String());
    auto* d = EngineConfigurationClass::getInstance();
    EXPECT_EQ(d->getId(), 415);
    // The definition offers no default constructor for this class, which is why the tests create
    // the configuration themselves and do not ask the definition for one.
    EXPECT_FALSE(d->hasDefaultConstructor());
    // Not settable means that the generic setValue() refuses the attribute, as the death test
    // below shows. The tests change it through doSetValue(), or through initValue() before init().
    EXPECT_FALSE(d->getActiveDocumentServiceIdAttributeDefinition()->isSettable());
    EXPECT_TRUE(d->getPlayPartialNotesAttributeDefinition()->isSettable());
}

TEST(EngineConfigurationTest, ProcessWideCopiesAreLockFreeAtomics) {
    modeltest::registeredModel();
    // The declared types are compared at compile time, so replacing one of these atomics by a
    // plain variable stops the build instead of letting threads read it without synchronisation.
    static_assert(std::is_same_v<decltype(mvr::core::UHD_SOLO_BAND), std::atomic<int32_t>>);
    static_assert(std::is_same_v<decltype(mvr::core::DREVANO_FADE_MS), std::atomic<double>>);
    // An atomic that the platform cannot handle natively falls back on a lock, and a reading
    // thread could then wait for a writer. This has to be asked at run time for each variable.
    EXPECT_TRUE(mvr::core::UHD_SOLO_BAND.is_lock_free());
    EXPECT_TRUE(mvr::core::DREVANO_FADE_MS.is_lock_free());
    EXPECT_TRUE(mvr::core::UHD_ENABLE_AMPLIFIER.is_lock_free());
}

// Each hook copies the value it receives, also when the object already has it: a second object first
// puts the other value into the process-wide copy, then the first object's hook receives its own value.
TEST(EngineConfigurationTest, EachHookCopiesItsValueAlsoOnASameValueChange) {
    modeltest::registeredModel();
    // The assertion switch is process-wide and one of the cases turns it off, so its value is kept
    // here and put back after the loop.
    bool const assertionsBefore = base::core::ARE_ASSERTIONS_ENABLED;
    auto* d = EngineConfigurationClass::getInstance();
    // Pairs the attribute that is set with a function that reads the process-wide copy, so one
    // loop can check settings whose copies are reached in different ways.
    struct BoolCase {
        char const* name;
        pindra::core::BoolAttributeDefinition* definition;
        std::function<bool()> copy;
    };
    BoolCase const cases[] = {
        {"always_play_metronome_during_pre_roll", d->getAlwaysPlayMetronomeDuringPreRollAttributeDefinition(),
         [] { return EngineConfiguration::alwaysPlayMetronomeDuringPreRoll(); }},
        {"should_check_document_invariants", d->getShouldCheckDocumentInvariantsAttributeDefinition(),
         [] { return EngineConfiguration::shouldCheckDocumentInvariants(); }},
        {"are_engine_assertions_enabled", d->getAreEngineAssertionsEnabledAttributeDefinition(),
         [] { return base::core::ARE_ASSERTIONS_ENABLED.load(); }},
        {"should_trace_in_plugin_host", d->getShouldTraceInPluginHostAttributeDefinition(),
         [] { return EngineConfiguration::shouldTraceInPluginHost(); }},
        {"should_debug_plugin_host", d->getShouldDebugPluginHostAttributeDefinition(),
         [] { return EngineConfiguration::shouldDebugPluginHost(); }},
        {"play_partial_notes", d->getPlayPartialNotesAttributeDefinition(),
         [] { return EngineConfiguration::playPartialNotes(); }},
    };
    for (BoolCase const& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<RecordingEngineConfiguration> first = makeConfiguration();
        SmartPtr<RecordingEngineConfiguration> second = makeConfiguration();
        // For play_partial_notes the own value is false. The second object puts true into the
        // copy, then the first object is set to the false it already holds. A hook that ran only
        // on a real change would leave the copy at true, and the check after that step would fail.
        bool const own = c.definition->getBoolValue(first.get());
        c.definition->doSetValue(second.get(), !own);
        EXPECT_EQ(c.copy(), !own);
        c.definition->doSetValue(first.get(), own);
        EXPECT_EQ(c.copy(), own);
        // The last step is a real change, so each case leaves the copy at the opposite of the
        // default. For the assertion switch, whose default is true, that means off.
        c.definition->doSetValue(first.get(), !own);
        EXPECT_EQ(c.copy(), !own);
        EXPECT_EQ(c.definition->getBoolValue(first.get()), !own);
    }
    base::core::ARE_ASSERTIONS_ENABLED = assertionsBefore;

    SmartPtr<RecordingEngineConfiguration> first = makeConfiguration();
    SmartPtr<RecordingEngineConfiguration> second = makeConfiguration();
    auto* offset = d->getRecordingCorrectionOffsetAttributeDefinition();
    // The offset is signed, so a negative value must come through unchanged. The 0 set next is
    // what the first object already holds, which repeats the same-value check for a number.
    offset->doSetValue(second.get(), -480);
    EXPECT_EQ(EngineConfiguration::getRecordingOffset(), -480);
    offset->doSetValue(first.get(), 0);
    EXPECT_EQ(EngineConfiguration::getRecordingOffset(), 0);
    offset->doSetValue(first.get(), 2048);
    EXPECT_EQ(EngineConfiguration::getRecordingOffset(), 2048);
    EXPECT_EQ(first->getRecordingCorrectionOffset(), 2048);

    // The trace setting also reaches the main-thread plug-in host.
    d->getShouldTraceInPluginHostAttributeDefinition()->doSetValue(first.get(), true);
    // The list holds a single entry: making the object and changing its offset did not call the
    // plug-in host, only the trace setting did.
    EXPECT_EQ(first->mainThreadTracing, std::vector<bool>{true});
}

TEST(EngineConfigurationTest, ChangingTheActiveServiceIdPrintsItAndHandsItToTheRuntime) {
    modeltest::registeredModel();
    SmartPtr<RecordingEngineConfiguration> c = makeConfiguration();
    // Capturing starts before the change because the line is printed while the value is being set.
    testing::internal::CaptureStdout();
    EngineConfigurationClass::getInstance()->getActiveDocumentServiceIdAttributeDefinition()->doSetValue(c.get(), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Set active project to 5\n");
    EXPECT_EQ(c->getActiveDocumentServiceId(), 5);
    // The recorded id is read from the object during the call, so 5 shows that the new value was
    // already stored when the runtime was told.
    EXPECT_EQ(c->applied, std::vector<int32_t>{5});
}

TEST(EngineConfigurationDeathTest, TheGenericSetterOfTheServiceIdIsRefused) {
    modeltest::registeredModel();
    // In this style the child process runs the test binary again up to the death statement instead
    // of continuing from a bare fork, which matters when other threads are running. googletest
    // restores its flags after each test, so the setting does not reach the other death test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SmartPtr<RecordingEngineConfiguration> c = makeConfiguration();
    // The generic setter takes its value as an object, so the number is boxed.
    SmartPtr<base::core::Int32> five(new base::core::Int32(5));
    EXPECT_DEATH(EngineConfigurationClass::getInstance()->getActiveDocumentServiceIdAttributeDefinition()->setValue(
                     c.get(), five.get()),
                 "Illegal state: The value of the active_document_service_id attribute cannot be changed");
}

TEST(EngineConfigurationTest, InitPublishesTheSettingsAndActsOnTheServiceId) {
    modeltest::registeredModel();
    bool const assertionsBefore = base::core::ARE_ASSERTIONS_ENABLED;
    auto* d = EngineConfigurationClass::getInstance();
    // The ids cover zero, a negative value and a positive one; init() hands each of them to the
    // runtime and filters none. The other values are derived from the id, so they differ in each
    // pass: the offsets are 33, 32 and 40, the fade times 12, 11 and 19. A copy left over from the
    // pass before would be noticed.
    for (int32_t id : {0, -1, 7}) {
        SCOPED_TRACE(id);
        SmartPtr<RecordingEngineConfiguration> c = makeConfiguration();
        d->getActiveDocumentServiceIdAttributeDefinition()->initValue(c.get(), id);
        d->getRecordingCorrectionOffsetAttributeDefinition()->initValue(c.get(), 33 + id);
        d->getPlayPartialNotesAttributeDefinition()->initValue(c.get(), true);
        d->getAreEngineAssertionsEnabledAttributeDefinition()->initValue(c.get(), false);
        d->getShouldDebugPluginHostAttributeDefinition()->initValue(c.get(), id == 7);
        SmartPtr<DrevanoSettings> settings = makeDrevanoSettings();
        DrevanoSettingsClass::getInstance()->getFadeMsAttributeDefinition()->initValue(settings.get(), 12.0 + id);
        d->getDrevanoSettingsRelationshipDefinition()->doSetValue(c.get(), settings.get());
        // Attaching the settings object can already publish its values, so the copy is overwritten
        // after that step. None of the expected 12, 11 and 19 equals 7, so the later check passes
        // only if init() publishes the fade time itself.
        mvr::core::DREVANO_FADE_MS = 7.0;

        c->init();
        EXPECT_EQ(EngineConfiguration::getInstance(), c.get());
        EXPECT_EQ(c->applied, std::vector<int32_t>{id});
        EXPECT_EQ(EngineConfiguration::getRecordingOffset(), 33 + id);
        EXPECT_TRUE(EngineConfiguration::playPartialNotes());
        EXPECT_FALSE(base::core::ARE_ASSERTIONS_ENABLED);
        EXPECT_EQ(EngineConfiguration::shouldDebugPluginHost(), id == 7);
        // init() passes the trace setting on once even when it is off, so the plug-in host does
        // not keep an earlier state.
        EXPECT_EQ(c->mainThreadTracing, std::vector<bool>{false});
        // The stretch settings that came with the configuration are in force at once.
        EXPECT_EQ(mvr::core::DREVANO_FADE_MS.load(), 12.0 + id);
        // init() has switched assertions off for the whole process. They are restored within the
        // pass, before the configuration is released at the end of the loop body.
        base::core::ARE_ASSERTIONS_ENABLED = assertionsBefore;
    }
    // The configuration of the last pass went out of scope with the loop, and its release must
    // also clear the instance pointer, or callers would reach a destroyed object.
    EXPECT_EQ(EngineConfiguration::getInstance(), nullptr);
}

TEST(EngineConfigurationTest, AReplacedStretchSettingsObjectTakesEffectAtOnce) {
    modeltest::registeredModel();
    SmartPtr<RecordingEngineConfiguration> c = makeConfiguration();
    auto* relationship = EngineConfigurationClass::getInstance()->getDrevanoSettingsRelationshipDefinition();
    // A first object is attached so that the second one is a real replacement. init() is not
    // called here: the change of the relationship alone has to publish the values.
    SmartPtr<DrevanoSettings> first = makeDrevanoSettings();
    relationship->doSetValue(c.get(), first.get());
    SmartPtr<DrevanoSettings> second = makeDrevanoSettings();
    DrevanoSettingsClass::getInstance()->getUhdFadeTimeAttributeDefinition()->initValue(second.get(), 120);
    DrevanoSettingsClass::getInstance()->getFadeMsAttributeDefinition()->initValue(second.get(), 15.0);
    // Set after the new object got its 120, so the 120 expected below can only come from attaching
    // that object.
    mvr::core::UHD_FADE_TIME = 50;
    relationship->doSetValue(c.get(), second.get());
    EXPECT_EQ(c->getDrevanoSettings(), second.get());
    EXPECT_EQ(mvr::core::UHD_FADE_TIME.load(), 120);
    EXPECT_EQ(mvr::core::DREVANO_FADE_MS.load(), 15.0);
    // These copies outlive the test, so they are set back from the values of the second object to
    // the marks the tests start from.
    mvr::core::UHD_FADE_TIME = 50;
    mvr::core::DREVANO_FADE_MS = 7.0;
}

TEST(EngineConfigurationTest, ConnectedHardwareChangedRaisesTheFlag) {
    modeltest::registeredModel();
    SmartPtr<RecordingEngineConfiguration> c = makeConfiguration();
    // The flag is process-wide and may still be raised from elsewhere, so it is lowered first;
    // otherwise the check after the operation would prove nothing.
    EngineConfiguration::clearConnectedHardwareChanged();
    SmartPtr<base::core::Object> result =
        EngineConfigurationClass::getInstance()->getConnectedHardwareChangedOperationDefinition()->invoke(c.get(), {});
    EXPECT_TRUE(EngineConfiguration::hasConnectedHardwareChanged());
    // Asking for the flag does not lower it. It stays raised until it is cleared explicitly, so
    // whoever acts on it has to clear it.
    EngineConfiguration::clearConnectedHardwareChanged();
    EXPECT_FALSE(EngineConfiguration::hasConnectedHardwareChanged());
}

TEST(EngineConfigurationDeathTest, CrashEngineEndsTheProcessWithASegmentationFault) {
    // The object is made before the death statement, so a failure in its setup is not taken for
    // the expected crash. makeConfiguration() registers the model as well.
    SmartPtr<RecordingEngineConfiguration> c = makeConfiguration();
    // The crash handler is not installed in the tests, and the child gives the signal back its default
    // action (a sanitizer's handler would write a report, which fails a sanitized test run): the signal
    // ends the process.
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, SIG_DFL);
            EngineConfigurationClass::getInstance()->getCrashEngineOperationDefinition()->invoke(c.get(), {});
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

// Nothing is ever read or written: the cases look at the reduction buffer before anything is sent.
class ReplicaClient : public clienttest::ReplicaClient {
public:
    using clienttest::ReplicaClient::ReplicaClient;

    // Makes the given configuration the root of this client's replica. Operations called on it
    // afterwards are gathered in the client's reduction buffer, where the test reads them.
    void install(ModelObject* root) { installReplica(root, new pindra::client::ClientUser(String("engine"), 3, this)); }
};

// Turns a request into lines of text, one for each simple request, in sending order. Composite
// requests are opened recursively and get no line of their own, so the expected lists do not
// depend on how requests are grouped. A null request, as from an empty buffer, adds nothing.
void describe(ModelObject* request, std::vector<std::string>& out) {
    if (!request)
        return;
    if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(request)) {
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describe(composite->getRequestAt(i), out);
        return;
    }
    std::string line = modeltest::text(request->getDefinition()->getName());
    for (pindra::core::AttributeDefinition* attribute : request->getDefinition()->getAttributeDefinitions()) {
        // Just the operation id is written. Arguments such as the sample rate or the error text
        // are left out, so the cases compare which operations are sent and how often, not what
        // they carry.
        std::string name = modeltest::text(attribute->getName());
        if (name != "operation_id")
            continue;
        SmartPtr<base::core::Object> value(attribute->getValue(request));
        line += " " + name + "=" + (value ? modeltest::text(value->asString()) : std::string("null"));
    }
    out.push_back(line);
}

TEST(EngineConfigurationTest, SentOperationsAreReducedOnlyWhereTheSchemaSaysSo) {
    modeltest::registeredModel();
    // The result is not used; the call makes sure that the protocol model exists before a client
    // builds requests from it.
    pindra::protocol::ProtocolModel::getInstance();
    pindra::core::Model* model = modeltest::registeredModel();
    struct Case {
        char const* name;
        std::function<void(EngineConfiguration*)> act;
        std::vector<std::string> sent;
    };
    Case const cases[] = {
        {"two restart requests before a send go out as one",
         [](EngineConfiguration* c) {
             // Both calls reach the buffer before it is emptied, and one request with id 7256
             // comes out.
             c->restartEngine();
             c->restartEngine();
         },
         {"invoke_operation_request operation_id=7256"}},
        {"opened and closed go out one by one",
         [](EngineConfiguration* c) {
             // The two closing calls are identical and follow each other directly, yet both must
             // go out, after the opening one: 9669, 9673, 9673.
             c->engineOpenedAudioDevice(48000, 256);
             c->engineClosedAudioDevice();
             c->engineClosedAudioDevice();
         },
         {"invoke_operation_request operation_id=9669", "invoke_operation_request operation_id=9673",
          "invoke_operation_request operation_id=9673"}},
        {"a failure to open is sent each time",
         [](EngineConfiguration* c) {
             // Even with the same text the second report is kept, so the receiver learns of each
             // failed attempt.
             c->engineFailedToOpenAudioDevice(String("no device"));
             c->engineFailedToOpenAudioDevice(String("no device"));
         },
         {"invoke_operation_request operation_id=9670", "invoke_operation_request operation_id=9670"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own root and client, so no request is carried over into the next
        // buffer. The root is declared first and therefore outlives the client that refers to it.
        SmartPtr<RecordingEngineConfiguration> root = makeConfiguration();
        SmartPtr<ReplicaClient> client(new ReplicaClient(model));
        client->install(root.get());
        std::vector<std::string> sent;
        // The operations and the emptying of the buffer run in one call on the manager thread, so
        // the buffer is read before its content is sent. The lambda refers to local variables, so
        // the call must be finished before they go out of scope.
        client->onManagerThread([&] {
            c.act(root.get());
            // empty() returns the reduced request in a temporary that lives until the end of this
            // statement. describe() copies what it needs into strings, so nothing points into the
            // request afterwards.
            describe(client->getReductionBuffer()->empty(nullptr).get(), sent);
        });
        // Its event thread must not outlive the test into the process's exit.
        client->getObjectManager()->stop();
        EXPECT_EQ(sent, c.sent);
    }
}

} // namespace

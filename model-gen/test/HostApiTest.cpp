// The audio host API model: the shape each kind gives its concrete classes (operation ids per declaring
// class, the narrowed "audio_device"), the defaults of a fresh object, the listing request that only a
// loaded host API answers, and the master device.
#include "model-gen/mavro_preferences/AlsaAudioHostApiClass.h"
#include "model-gen/mavro_preferences/AsioAudioHostApiClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/CoreAudioHostApiClass.h"
#include "model-gen/mavro_preferences/DummyAudioHostApiClass.h"
#include "model-gen/mavro_preferences/JackAudioHostApiClass.h"
#include "model-gen/mavro_preferences/JackAudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/PulseAudioHostApiClass.h"
#include "model-gen/mavro_preferences/WasapiAudioHostApiClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/RelationshipDefinition.h"
#include "src/main/model-cpp/preferences/alsa/AlsaAudioHostApi.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/CoreAudioHostApi.h"
#include "src/main/model-cpp/preferences/jack/JackAudioHostApi.h"
#include "src/main/model-cpp/preferences/WasapiAudioHostApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::text;
using namespace mvr::preferences;
using pindra::core::ClassDefinition;
using pindra::core::MemberDefinition;
using pindra::core::ModelObject;

// Checks the host API classes on two levels: their definitions, searched by member name for ids,
// targets and positions, and live objects driven by direct calls or through those definitions. The
// lookup returns the first match or null, so tests assert on the result before using it. Each test
// registers the model before it asks for a class instance. Where a listing would reach real
// devices or the application, a small subclass overrides the call and counts or records it
// instead.
MemberDefinition* member(ClassDefinition const* definition, char const* name) {
    for (auto const& m : definition->getMemberDefinitions()) {
        if (text(m->getName()) == name)
            return m.get();
    }
    return nullptr;
}

// Finds duplicates, which member() would hide by stopping at the first match. A narrowed
// relationship added next to the inherited one would give 2 here.
int countOf(ClassDefinition const* definition, char const* name) {
    int count = 0;
    for (auto const& m : definition->getMemberDefinitions())
        count += text(m->getName()) == name ? 1 : 0;
    return count;
}

// Creates the object through its definition and then writes each property's default, in that
// order. If the object is not a T, the cast yields null and so does the result; the new pointer is
// made while the local one still holds the object.
template <typename T>
SmartPtr<T> allocated(ClassDefinition* definition) {
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

TEST(HostApiTest, TheDeviceOfASingletonHostApiNarrowsWithItsKind) {
    modeltest::registeredModel();
    struct {
        ClassDefinition* definition;
        // The class the relationship must lead to for this kind of host API; it gets narrower from
        // row to row.
        ClassDefinition* target;
    } const cases[] = {
        {PulseAudioHostApiClass::getInstance(), AudioIoDeviceClass::getInstance()},
        {ConnectableAudioHostApiClass::getInstance(), ConnectableAudioIoDeviceClass::getInstance()},
        {JackAudioHostApiClass::getInstance(), JackAudioIoDeviceClass::getInstance()},
    };
    for (auto const& c : cases) {
        // The rows share the same assertions, so the trace names the class that failed.
        SCOPED_TRACE(text(c.definition->getName()));
        // Narrowing has to replace the inherited member, not add a second one under the same name.
        EXPECT_EQ(countOf(c.definition, "audio_device"), 1);
        auto* device = dynamic_cast<pindra::core::RelationshipDefinition*>(member(c.definition, "audio_device"));
        ASSERT_NE(device, nullptr);
        // The id stays the same for the three kinds although the target class changes, so code
        // that finds the member by id works on each of them.
        EXPECT_EQ(device->getId(), 5482);
        EXPECT_EQ(device->getToClass(), c.target);
        // After the object id and the nine members of every host API.
        EXPECT_EQ(c.definition->getMemberDefinitions()[10].get(), device);
    }
}

// The same operation name has a different id in different kinds: beginning a listing is 5646 for
// ALSA but 5670 for Core Audio. An id therefore has to be looked up on the concrete class and
// cannot be shared by name.
TEST(HostApiTest, AnOperationCarriesTheIdOfTheKindThatDeclaresIt) {
    modeltest::registeredModel();
    struct {
        ClassDefinition* definition;
        char const* operation;
        int32_t id;
    } const cases[] = {
        {AlsaAudioHostApiClass::getInstance(), "begin_adding_selectable_devices_from_engine", 5646},
        {CoreAudioHostApiClass::getInstance(), "begin_adding_selectable_devices_from_engine", 5670},
        {DummyAudioHostApiClass::getInstance(), "ask_engine_to_list_selectable_devices", 5645},
        {WasapiAudioHostApiClass::getInstance(), "ask_engine_to_list_selectable_devices", 5669},
        {AsioAudioHostApiClass::getInstance(), "finish_adding_selectable_devices_from_engine", 5659},
        {WasapiAudioHostApiClass::getInstance(), "finish_adding_selectable_devices_from_engine", 5673},
    };
    for (auto const& c : cases) {
        MemberDefinition* m = member(c.definition, c.operation);
        ASSERT_NE(m, nullptr) << c.operation;
        EXPECT_EQ(m->getId(), c.id) << text(c.definition->getName());
    }
}

TEST(HostApiTest, AFreshHostApiHoldsTheTransientDefaults) {
    modeltest::registeredModel();
    SmartPtr<WasapiAudioHostApi> wasapi = allocated<WasapiAudioHostApi>(WasapiAudioHostApiClass::getInstance());
    // Guards against a null from the cast in allocated() before the object is used.
    ASSERT_NE(wasapi.get(), nullptr);
    EXPECT_EQ(wasapi->getErrorMessage(), String(""));
    EXPECT_EQ(wasapi->getAutomaticSampleRate(), 44100.0);
    EXPECT_EQ(wasapi->getAutomaticBlockSize(), 256);
    EXPECT_FALSE(wasapi->getIsSelectedAudioInputDeviceMissing());
    EXPECT_FALSE(wasapi->getIsSelectedAudioOutputDeviceMissing());
    EXPECT_TRUE(wasapi->getAlwaysUseDefaultDevice());
    EXPECT_FALSE(wasapi->getExclusiveMode());
    EXPECT_FALSE(wasapi->isApiLoaded());
    // This audio system never loads here.
    wasapi->loadApi();
    EXPECT_FALSE(wasapi->isApiLoaded());

    // The wish to be transport master starts as true while both JACK states start as false, so it
    // exists before there is any connection to apply it to.
    SmartPtr<JackAudioHostApi> jack = allocated<JackAudioHostApi>(JackAudioHostApiClass::getInstance());
    EXPECT_FALSE(jack->getIsJackInstalled());
    EXPECT_FALSE(jack->getIsConnectedToJack());
    EXPECT_TRUE(jack->getShouldBeTransportSyncMaster());
}

// Counts the listings that the listing request leads to.
class CountingAlsaAudioHostApi : public AlsaAudioHostApi {
public:
    // Replaces the real listing, so the test counts how often it is reached without asking ALSA
    // for devices.
    void getSelectableDevices() override { ++listings; }
    int listings = 0;
};

TEST(HostApiTest, OnlyALoadedHostApiListsItsDevicesAndEachRequestListsAgain) {
    modeltest::registeredModel();
    // Made with new because allocating through the definition would not give the counting
    // subclass. The property defaults are not written, as this test does not read them.
    SmartPtr<CountingAlsaAudioHostApi> alsa(new CountingAlsaAudioHostApi);
    alsa->afterAllocation();
    auto* ask = dynamic_cast<pindra::core::OperationDefinition*>(
        member(AlsaAudioHostApiClass::getInstance(), "ask_engine_to_list_selectable_devices"));
    ASSERT_NE(ask, nullptr);
    ask->invoke(alsa.get(), {});
    // The request made before loading is dropped, not postponed: after loadApi() two more requests
    // give exactly 2 listings, where a postponed one would have made it 3.
    EXPECT_EQ(alsa->listings, 0);
    alsa->loadApi();
    ask->invoke(alsa.get(), {});
    ask->invoke(alsa.get(), {});
    EXPECT_EQ(alsa->listings, 2);
    // Unloading closes the gate again, so the count stays at 2 after one more request.
    alsa->unloadApi();
    ask->invoke(alsa.get(), {});
    EXPECT_EQ(alsa->listings, 2);
}

// Records the listing operations that would go to the application.
template <typename Api>
class ListingRecorder : public Api {
public:
    // Both overrides keep the order of the messages, and being in a template they serve either
    // host API without a subclass for each.
    void beginAddingSelectableDevicesFromEngine() override { sent.push_back("begin"); }
    void finishAddingSelectableDevicesFromEngine() override { sent.push_back("finish"); }
    std::vector<std::string> sent;
};

TEST(HostApiTest, TheSystemsThatNeverLoadHereAnswerAListingWithTheirFixedShape) {
    modeltest::registeredModel();
    SmartPtr<ListingRecorder<CoreAudioHostApi>> core(new ListingRecorder<CoreAudioHostApi>);
    SmartPtr<ListingRecorder<WasapiAudioHostApi>> wasapi(new ListingRecorder<WasapiAudioHostApi>);
    core->afterAllocation();
    wasapi->afterAllocation();
    // Called directly, which goes round the loaded check that the application's request has to
    // pass. This is how the fixed answer of a system that is not loaded can be seen.
    core->getSelectableDevices();
    wasapi->getSelectableDevices();
    // Core Audio sends only the end of the listing, while WASAPI sends a begin and an end with
    // nothing between them. Whoever receives these must accept a finish without a begin.
    EXPECT_EQ(core->sent, std::vector<std::string>{"finish"});
    EXPECT_EQ(wasapi->sent, (std::vector<std::string>{"begin", "finish"}));
    // Not loaded, so the application's request lists nothing.
    core->askEngineToListSelectableDevices();
    wasapi->askEngineToListSelectableDevices();
    // The sizes are still those of the direct calls, so neither request added a message.
    EXPECT_EQ(core->sent.size(), 1u);
    EXPECT_EQ(wasapi->sent.size(), 2u);
}

TEST(HostApiTest, TheMasterDeviceIsTheOneTheApplicationSelected) {
    modeltest::registeredModel();
    SmartPtr<AlsaAudioHostApi> alsa = allocated<AlsaAudioHostApi>(AlsaAudioHostApiClass::getInstance());
    SmartPtr<AudioIoDevice> device = allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
    // The device gets its rate and block size before it is selected; the host API must then report
    // these values as the ones to use.
    device->setSelectedSampleRate(96000.0);
    device->setSelectedBlockSize(128);
    EXPECT_EQ(alsa->getMasterAudioIoDevice(), nullptr);
    // With no master device the rate to use is 0.0, not the automatic default, so a caller has to
    // expect zero.
    EXPECT_EQ(alsa->getSampleRateToUse(), 0.0);
    // The application's change is what moves the master device.
    AlsaAudioHostApiClass::getInstance()->getSelectedAudioDeviceRelationshipDefinition()->doSetValue(alsa.get(),
                                                                                                     device.get());
    EXPECT_EQ(alsa->getMasterAudioIoDevice(), device.get());
    EXPECT_EQ(alsa->getSampleRateToUse(), 96000.0);
    EXPECT_EQ(alsa->getBlockSizeToUse(), 128);

    SmartPtr<CoreAudioHostApi> core = allocated<CoreAudioHostApi>(CoreAudioHostApiClass::getInstance());
    // Core Audio has separate input and output selections. The same device is put in both, one
    // after the other, to show which of them decides.
    CoreAudioHostApiClass::getInstance()->getSelectedAudioInputDeviceRelationshipDefinition()->doSetValue(core.get(),
                                                                                                          device.get());
    // Selecting an input alone leaves the host API without a master device; the output selection
    // is the one that sets it.
    EXPECT_EQ(core->getMasterAudioIoDevice(), nullptr);
    CoreAudioHostApiClass::getInstance()->getSelectedAudioOutputDeviceRelationshipDefinition()->doSetValue(core.get(),
                                                                                                           device.get());
    EXPECT_EQ(core->getMasterAudioIoDevice(), device.get());
}

} // namespace

// The preferences tree: selecting an audio host API loads it through the engine configuration that
// holds the preferences, unless an audio device is open.
#include "model-gen/mavro_engine_configuration/EngineConfigurationClass.h"
#include "model-gen/mavro_preferences/AudioPreferencesClass.h"
#include "model-gen/mavro_preferences/DummyAudioHostApiClass.h"
#include "model-gen/mavro_preferences/PreferencesClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/preferences/AudioHostApi.h"
#include "src/main/model-cpp/preferences/AudioPreferences.h"
#include "src/main/model-cpp/preferences/Preferences.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::core::SmartPtr;
using mvr::engine_configuration::EngineConfigurationClass;
using mvr::preferences::AudioHostApi;
using mvr::preferences::AudioPreferences;
using mvr::preferences::AudioPreferencesClass;
using pindra::core::ModelObject;

// The runtime's side of loading: counts the loads it is asked for.
class FakeEngineConfiguration : public mvr::engine_configuration::EngineConfiguration {
public:
    // Reads a public field, so a test can open or close the device after the tree is built.
    bool hasOpenAudioDevice() const override { return deviceOpen; }
    // Nothing is loaded; a test learns how often the load was asked for, not what came of it.
    void loadAudioHostApi() override { ++loads; }
    bool deviceOpen = false;
    int loads = 0;
};

// Takes a freshly allocated object, holds it in a smart pointer before anything else runs, then
// calls afterAllocation and gives each property of the definition its default. The definition is
// passed separately so that FakeEngineConfiguration can be filled from EngineConfigurationClass,
// which does not allocate the fake itself.
template <typename T>
SmartPtr<T> withDefaults(T* object, pindra::core::ClassDefinition* definition) {
    SmartPtr<T> result(object);
    result->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(result.get());
    return result;
}

SmartPtr<ModelObject> make(pindra::core::ClassDefinition* definition) {
    return withDefaults(definition->allocate(), definition);
}

// Keeps the objects of one test together. Outside an engine configuration the first two pointers
// stay null.
struct Tree {
    SmartPtr<FakeEngineConfiguration> configuration;
    SmartPtr<ModelObject> preferences;
    SmartPtr<ModelObject> audio;
    SmartPtr<ModelObject> hostApis[2];

    // Both accessors cast without a check; makeTree tests the type of the audio preferences once
    // with dynamic_cast.
    AudioPreferences* audioPreferences() const { return static_cast<AudioPreferences*>(audio.get()); }
    AudioHostApi* hostApi(int i) const { return static_cast<AudioHostApi*>(hostApis[i].get()); }
};

Tree makeTree(bool insideConfiguration) {
    modeltest::registeredModel();
    Tree t;
    t.audio = make(AudioPreferencesClass::getInstance());
    EXPECT_NE(dynamic_cast<AudioPreferences*>(t.audio.get()), nullptr);
    for (auto& h : t.hostApis) {
        h = make(mvr::preferences::DummyAudioHostApiClass::getInstance());
        // The position is the current count, so host APIs are appended: the first at 0, the second
        // at 1. The tests rely on hostApis[i] having index i in the configured list.
        AudioPreferencesClass::getInstance()->getConfiguredAudioHostApisRelationshipDefinition()->doAddItem(
            t.audio.get(), h.get(), t.audioPreferences()->getConfiguredAudioHostApiCount());
    }
    if (insideConfiguration) {
        t.configuration = withDefaults(new FakeEngineConfiguration, EngineConfigurationClass::getInstance());
        t.preferences = make(mvr::preferences::PreferencesClass::getInstance());
        EXPECT_NE(dynamic_cast<mvr::preferences::Preferences*>(t.preferences.get()), nullptr);
        mvr::preferences::PreferencesClass::getInstance()->getAudioPreferencesRelationshipDefinition()->initValue(
            t.preferences.get(), t.audio.get());
        // Building the tree must not ask for a load, since the expected counts below cover the two
        // selections alone.
        EngineConfigurationClass::getInstance()->getPreferencesRelationshipDefinition()->initValue(
            t.configuration.get(), t.preferences.get());
    }
    return t;
}

TEST(PreferencesTest, SelectingAHostApiLoadsItOnlyWhileNoDeviceIsOpen) {
    modeltest::registeredModel();
    auto* selected = AudioPreferencesClass::getInstance()->getSelectedAudioHostApiRelationshipDefinition();
    struct Case {
        char const* name;
        bool deviceOpen;
        int first;  // host API index, -1 for none
        int second;
        int loads;
    };
    // The last number counts both selections together. With no device open each one asks once,
    // which makes 2 whether the second picks another host API, the same one or none; with a device
    // open it stays 0.
    Case const cases[] = {
        {"another host API with no device open loads", false, 0, 1, 2},
        {"the same host API again still asks for the load", false, 0, 0, 2},
        {"no host API with no device open asks for the load (which only unloads)", false, 0, -1, 2},
        {"with a device open the selection is only stored", true, 0, 1, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree per case starts with a count of 0 and without the selection of the case
        // before.
        Tree t = makeTree(true);
        t.configuration->deviceOpen = c.deviceOpen;
        selected->doSetValue(t.audio.get(), c.first < 0 ? nullptr : t.hostApis[c.first].get());
        selected->doSetValue(t.audio.get(), c.second < 0 ? nullptr : t.hostApis[c.second].get());
        // The stored selection is checked in each case, also where no load follows it.
        EXPECT_EQ(t.audioPreferences()->getSelectedAudioHostApi(), c.second < 0 ? nullptr : t.hostApi(c.second));
        EXPECT_EQ(t.configuration->loads, c.loads);
    }
}

TEST(PreferencesTest, OutsideAnEngineConfigurationASelectionIsOnlyStored) {
    modeltest::registeredModel();
    Tree t = makeTree(false);
    AudioPreferencesClass::getInstance()->getSelectedAudioHostApiRelationshipDefinition()->doSetValue(
        t.audio.get(), t.hostApis[1].get());
    EXPECT_EQ(t.audioPreferences()->getSelectedAudioHostApi(), t.hostApi(1));
    // The configured list owns its host APIs; the selection only refers to one.
    EXPECT_EQ(t.hostApi(1)->getParentRelationship(), t.audioPreferences()->getConfiguredAudioHostApisRelationship());
}

TEST(PreferencesTest, TheIndexOfAHostApiThatIsNotInAListIsTheListsLength) {
    modeltest::registeredModel();
    Tree t = makeTree(false);
    AudioPreferences* a = t.audioPreferences();
    // The second configured host API has index 1. The other list is still empty, so its length 0
    // is the answer for an object that is not in it; a caller has to compare the index with the
    // count to tell that from a find at 0.
    EXPECT_EQ(a->getConfiguredAudioHostApiIndex(t.hostApi(1)), 1u);
    EXPECT_EQ(a->getAudioHostApiCount(), 0u);
    EXPECT_EQ(a->getAudioHostApiIndex(t.hostApi(0)), 0u);
    AudioPreferencesClass::getInstance()->getAudioHostApisRelationshipDefinition()->doAddItem(t.audio.get(),
                                                                                            t.hostApis[1].get(), 0);
    // The list now has one entry: the absent host API gets the length 1, the one just added gets
    // its position 0.
    EXPECT_EQ(a->getAudioHostApiIndex(t.hostApi(0)), 1u);
    EXPECT_EQ(a->getAudioHostApiIndex(t.hostApi(1)), 0u);
    // Adding to the known list does not take the object from its owner.
    EXPECT_EQ(t.hostApi(1)->getParentRelationship(), a->getConfiguredAudioHostApisRelationship());
}

} // namespace

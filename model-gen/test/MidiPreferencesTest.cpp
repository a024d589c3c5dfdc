// The MIDI preferences publish the take-over mode process-wide; the two MIDI classes the engine only
// registers keep their defaults.
#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "model-gen/mavro_preferences/ControllerTakeOverMode.h"
#include "model-gen/mavro_preferences/MidiOutputDeviceSettingsClass.h"
#include "model-gen/mavro_preferences/AvailableControlSurfaceNoteInputClass.h"
#include "model-gen/mavro_preferences/MidiPreferencesClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/model-cpp/preferences/AvailableControlSurfaceNoteInput.h"
#include "src/main/model-cpp/preferences/MidiOutputDeviceSettings.h"
#include "src/main/model-cpp/preferences/MidiPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using mvr::preferences::ControllerTakeOverMode;
using mvr::preferences::MidiPreferences;
using mvr::preferences::MidiPreferencesClass;
using pindra::core::ModelObject;

// Builds an object of whatever class the definition describes and returns it as a ModelObject, so
// callers cast to the type they expect. The model is registered first, and afterAllocation runs
// before the defaults are put in, since the properties are initialised on a finished object.
SmartPtr<ModelObject> makeObject(pindra::core::ClassDefinition* definition) {
    modeltest::registeredModel();
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

// The object in its wire form, which can go straight into the model's readObject for a round trip.
std::vector<unsigned char> bytesOf(ModelObject const* object) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes, pindra::core::WriteOptions::DEFAULT);
    return bytes;
}

// In a fresh process (the death-test child runs only this test), before anything has been read.
TEST(MidiPreferencesDeathTest, TheModeIsCatchBeforeAnyPreferencesAreRead) {
    modeltest::registeredModel();
    // The threadsafe style starts the test program anew for the child instead of continuing a fork
    // of the running process. The process-wide mode therefore has its starting value there,
    // whatever other tests published before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The result has to travel as the exit code, because the parent does not see the child's
    // variables. Code 0 is given just when the mode is 1, the number that CATCH publishes; any
    // other mode exits with 1 and fails the expectation.
    EXPECT_EXIT(
        {
            // Creating one with its defaults does not publish anything either.
            SmartPtr<ModelObject> object = makeObject(MidiPreferencesClass::getInstance());
            std::exit(MidiPreferences::getCurrentControllerTakeOverMode() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Follows the mode through its ways of being published: reading an object from bytes, setting a
// value, setting the same value again, and setting it on a second object. The published mode is
// one number for the whole process, so the last write wins, whichever object made it.
TEST(MidiPreferencesTest, ReadingAndChangingTheModePublishItsId) {
    pindra::core::Model* model = modeltest::registeredModel();
    auto* d = MidiPreferencesClass::getInstance();
    EXPECT_EQ(d->getId(), 733);
    SmartPtr<ModelObject> made = makeObject(d);
    auto* preferences = dynamic_cast<MidiPreferences*>(made.get());
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->getControllerTakeOverMode(), ControllerTakeOverMode::CATCH);

    // A mode other than the default is stored before writing, so that the 3 seen after reading can
    // only stem from the bytes and not from a default.
    d->getControllerTakeOverModeAttributeDefinition()->initValue(made.get(), ControllerTakeOverMode::VALUE_SCALING);
    // Reading is what applies stored preferences: no setter is called between this line and the
    // check that the mode is 3.
    SmartPtr<ModelObject> read = model->readObject(bytesOf(made.get()), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* readPreferences = dynamic_cast<MidiPreferences*>(read.get());
    ASSERT_NE(readPreferences, nullptr);
    EXPECT_EQ(MidiPreferences::getCurrentControllerTakeOverMode(), 3);

    struct Step {
        ControllerTakeOverMode* mode;
        int32_t published;
    };
    // The last step repeats the object's value after another object published a different one.
    Step const steps[] = {{ControllerTakeOverMode::IMMEDIATE, 0}, {ControllerTakeOverMode::CATCH, 1},
                          {ControllerTakeOverMode::CATCH, 1}};
    // Both sides are checked after each step, the object's own value and the published number. The
    // second CATCH leaves the object as it is and must still leave 1 in force.
    for (Step const& s : steps) {
        d->getControllerTakeOverModeAttributeDefinition()->doSetValue(read.get(), s.mode);
        EXPECT_EQ(readPreferences->getControllerTakeOverMode(), s.mode);
        EXPECT_EQ(MidiPreferences::getCurrentControllerTakeOverMode(), s.published);
    }
    // While this second object publishes 3, the first still holds CATCH. Setting CATCH on the
    // first again does not alter it, yet has to bring the published mode from 3 back to 1.
    // Skipping the publication for an unchanged value would leave 3 standing.
    SmartPtr<ModelObject> other = makeObject(d);
    d->getControllerTakeOverModeAttributeDefinition()->doSetValue(other.get(), ControllerTakeOverMode::VALUE_SCALING);
    EXPECT_EQ(MidiPreferences::getCurrentControllerTakeOverMode(), 3);
    d->getControllerTakeOverModeAttributeDefinition()->doSetValue(read.get(), ControllerTakeOverMode::CATCH);
    EXPECT_EQ(MidiPreferences::getCurrentControllerTakeOverMode(), 1);

    // The object going away leaves the last mode in force.
    read = nullptr;
    // The number is kept apart from the objects. It neither falls back to a default nor switches
    // to the 3 that the other object, still alive here, holds.
    EXPECT_EQ(MidiPreferences::getCurrentControllerTakeOverMode(), 1);
}

// Checks two classes through their definitions as well as their getters, since the ids, the
// settable flag and the presence of a default belong to the definition and not to the object.
TEST(MidiPreferencesTest, OutputDeviceSettingsAndNoteInputStartWithTheirDefaults) {
    modeltest::registeredModel();
    using mvr::preferences::MidiOutputDeviceSettingsClass;
    SmartPtr<ModelObject> object = makeObject(MidiOutputDeviceSettingsClass::getInstance());
    auto* settings = dynamic_cast<mvr::preferences::MidiOutputDeviceSettings*>(object.get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(MidiOutputDeviceSettingsClass::getInstance()->getId(), 1956);
    EXPECT_FALSE(settings->getEnableMidiClock());
    EXPECT_FALSE(settings->getEnableMidiTimecode());
    EXPECT_FALSE(settings->getEnableMidiSongPositionPointer());
    EXPECT_TRUE(settings->getEnableMidiClockStartStop());
    EXPECT_EQ(settings->getOffsetMs(), 0.0);
    EXPECT_EQ(settings->getName(), String());
    // The name is fixed for callers and has no default, unlike the displayed name of the note
    // input further down, which does have one. The loop in makeObject passes over the name all the
    // same and must cope with a property that has no default.
    EXPECT_FALSE(MidiOutputDeviceSettingsClass::getInstance()->getNameAttributeDefinition()->isSettable());
    EXPECT_FALSE(MidiOutputDeviceSettingsClass::getInstance()->getNameAttributeDefinition()->hasADefaultValue());

    // Wire order: the ids do not ascend (7240 before 7132).
    std::vector<int32_t> ids;
    for (pindra::core::PropertyDefinition* p : MidiOutputDeviceSettingsClass::getInstance()->getPropertyDefinitions())
        ids.push_back(p->getId());
    // Comparing the whole list catches a missing or added property as well as a changed order.
    // Sorting the definitions by id would move 7132 ahead of 7240 and fail here.
    EXPECT_EQ(ids, (std::vector<int32_t>{14, 6982, 6983, 6984, 7240, 7132, 9920}));

    using mvr::preferences::AvailableControlSurfaceNoteInputClass;
    SmartPtr<ModelObject> input = makeObject(AvailableControlSurfaceNoteInputClass::getInstance());
    auto* noteInput = dynamic_cast<mvr::preferences::AvailableControlSurfaceNoteInput*>(input.get());
    ASSERT_NE(noteInput, nullptr);
    EXPECT_EQ(noteInput->getDisplayedName(), String(""));
    EXPECT_TRUE(AvailableControlSurfaceNoteInputClass::getInstance()->getDisplayedNameAttributeDefinition()->hasADefaultValue());
}

// The generic setValue refuses a property that is not settable by ending the process, so the call
// has to run in a child.
TEST(MidiPreferencesDeathTest, TheOutputDeviceNameCannotBeChanged) {
    modeltest::registeredModel();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using mvr::preferences::MidiOutputDeviceSettingsClass;
    SmartPtr<ModelObject> object = makeObject(MidiOutputDeviceSettingsClass::getInstance());
    // setValue takes a general object, so the string is boxed first. It is a valid name of the
    // right type, which leaves the settable flag as the reason for the refusal.
    SmartPtr<base::core::Object> name(new base::core::Value<String>(String("Port 1")));
    // The last argument is matched against what the child writes to its error output, so a death
    // for another reason does not pass.
    EXPECT_DEATH(MidiOutputDeviceSettingsClass::getInstance()->getNameAttributeDefinition()->setValue(object.get(),
                                                                                                        name.get()),
                 "Illegal state: The value of the name attribute cannot be changed");
}

} // namespace

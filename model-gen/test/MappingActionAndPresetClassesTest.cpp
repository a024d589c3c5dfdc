// Mirrored document classes without nodes of their own kind: the controller mapping actions (defaults, the
// ranges a read holds them to, the narrowed value types, member order, no node), the track's identity, the
// audio presets' bus type and the classes that add no member; and the members the application may not
// change once an object exists, whose change is refused with a line while the engine goes on.
#include "model-gen/mavro_common_atoms/GateGainComputerAtomClass.h"
#include "model-gen/mavro_common_atoms/PolyphonicNoteVoiceAtomClass.h"
#include "model-gen/mavro_common_atoms/TransferFunctionAtomClass.h"
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/AudioDestinationPresetBase.h"
#include "model-gen/mavro_core/AudioSourcePresetBase.h"
#include "model-gen/mavro_core/BooleanValueTypeClass.h"
#include "model-gen/mavro_core/ContinuousValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/DeviceChainAudioSourcePresetClass.h"
#include "model-gen/mavro_core/DeviceRelatedAudioSourcePresetBase.h"
#include "model-gen/mavro_core/DeviceRelatedAudioSourcePresetClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/InvokeOperationMappingActionBase.h"
#include "model-gen/mavro_core/InvokeOperationMappingActionClass.h"
#include "model-gen/mavro_core/MachineSpecificHardwareAudioDestinationPresetClass.h"
#include "model-gen/mavro_core/MonitoringRouterAudioDestinationPresetClass.h"
#include "model-gen/mavro_core/NumericValueAtomClass.h"
#include "model-gen/mavro_core/NumericValueTypeClass.h"
#include "model-gen/mavro_core/SelectableNoteSourceClass.h"
#include "model-gen/mavro_core/SetAttributeToKnobValueMappingActionClass.h"
#include "model-gen/mavro_core/SetAttributeToValueMappingActionClass.h"
#include "model-gen/mavro_core/SetBoolAttributeToKnobValueMappingActionBase.h"
#include "model-gen/mavro_core/SetBoolAttributeToKnobValueMappingActionClass.h"
#include "model-gen/mavro_core/SetDoubleAttributeToValueMappingActionBase.h"
#include "model-gen/mavro_core/SetDoubleAttributeToValueMappingActionClass.h"
#include "model-gen/mavro_core/SetNumericAttributeToValueMappingActionClass.h"
#include "model-gen/mavro_core/TrackAudioDestinationPresetClass.h"
#include "model-gen/mavro_core/TrackClass.h"
#include "model-gen/mavro_core/TrackGroupClass.h"
#include "model-gen/mavro_core/TrackNoteSourceClass.h"
#include "model-gen/mavro_core/TrackOrTrackGroupBase.h"
#include "model-gen/mavro_core/TrackPostFaderAudioSourcePresetClass.h"
#include "model-gen/mavro_core/ValueTypeClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/component/EngineObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;

// The text with its one occurrence of `from` replaced by `to`.
std::string replaced(std::string text, std::string const& from, std::string const& to) {
    // Returns a changed copy: text is taken by value, so the caller's JSON can be reused for the
    // next replacement.
    size_t at = text.find(from);
    // A missing text is recorded as a failure with the full JSON, but the helper goes on because
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    // The second search starts one place after the first hit. If there was no hit, at + 1 wraps
    // round to 0, the search runs from the start and again finds nothing, so one mistake is not
    // reported twice.
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from << " twice in " << text;
    // The check for npos is needed because std::string::replace throws std::out_of_range for a
    // position past the end. The unchanged text then goes on to the read under test.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(MappingActions, ANewBoolKnobActionHoldsItsDefaults) {
    auto action = modeltest::withDefaults<core::SetBoolAttributeToKnobValueMappingActionBase>(
        core::SetBoolAttributeToKnobValueMappingActionClass::getInstance());
    // Stops here on null, since the lines below dereference the action.
    ASSERT_NE(action.get(), nullptr);
    EXPECT_TRUE(action->getRangeDefinesOnState());
    EXPECT_EQ(action->getMinValue(), 0.0);
    EXPECT_EQ(action->getMaxValue(), 0.0);
    EXPECT_EQ(action->getRelativeAdjustmentScale(), 1.0);
    // The value type is optional and has no default object, so a new action answers null and
    // callers have to expect that.
    EXPECT_EQ(action->getValueType(), nullptr);
    EXPECT_EQ(action->getHardwareControlParameterMappingCount(), 0u);
}

// A read holds "min_value" and "max_value" to 0.0 to 1.0, bounds included, and does not order the two.
TEST(MappingActions, AReadHoldsTheBoolKnobRangeToZeroToOne) {
    // One definition serves the writing and the reading here, so the members' own definitions can
    // put values in with initValue before the JSON is made.
    auto* definition = core::SetBoolAttributeToKnobValueMappingActionClass::getInstance();
    auto action = modeltest::withDefaults<core::SetBoolAttributeToKnobValueMappingActionBase>(definition, 3);
    // 0.25 and 0.75 act as marks in the JSON. They differ from each other and from the defaults
    // 0.0 and 1.0, so replaced() finds each exactly once; the default 0.0, held by both bounds,
    // could not be told apart.
    definition->getMinValueAttributeDefinition()->initValue(action.get(), 0.25);
    definition->getMaxValueAttributeDefinition()->initValue(action.get(), 0.75);
    std::string const json = modeltest::jsonOf(action.get());
    // Keeps the text put in the JSON beside the number expected back. The second row crosses the
    // bounds, 1.0 down to 0.0, and must still be read.
    struct Case {
        char const* min;
        char const* max;
        double expectedMin, expectedMax;
    } const accepted[] = {{"0.0", "1.0", 0.0, 1.0}, {"1.0", "0.0", 1.0, 0.0}, {"0.5", "0.5", 0.5, 0.5}};
    for (Case const& c : accepted) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max);
        // The inner call puts in the minimum, the outer one then looks for "0.75" in the result. A
        // minimum written as 0.75 would make that second search ambiguous, so such a row must not
        // be added.
        SmartPtr<ModelObject> read =
            modeltest::readJson(definition, replaced(replaced(json, "0.25", c.min), "0.75", c.max));
        // dynamic_cast gives null for a null object as well as for one of another class, so the
        // single ASSERT below covers a failed read and a wrong type.
        auto* readAction = dynamic_cast<core::SetBoolAttributeToKnobValueMappingActionBase*>(read.get());
        ASSERT_NE(readAction, nullptr);
        EXPECT_EQ(readAction->getMinValue(), c.expectedMin);
        EXPECT_EQ(readAction->getMaxValue(), c.expectedMax);
    }
    // One value above the range and one below it. Each is tried in the minimum and in the maximum
    // while the other member keeps its legal value, so an exception can be put down to the
    // replaced number.
    for (char const* refused : {"1.5", "-0.1"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(modeltest::readJson(definition, replaced(json, "0.25", refused)),
                     pindra::core::ValueOutOfRangeException);
        EXPECT_THROW(modeltest::readJson(definition, replaced(json, "0.75", refused)),
                     pindra::core::ValueOutOfRangeException);
    }
}

// Each concrete action narrows "value_type" to one kind of value type; a read refuses another kind. The
// narrowed member keeps the parent's id, place and ownership.
TEST(MappingActions, EachConcreteActionTakesOnlyItsKindOfValueType) {
    // Reading raw bytes goes through the model, which has to know the classes by then;
    // registeredModel() supplies it.
    pindra::core::Model* model = modeltest::registeredModel();
    // Sets the member as the concrete action declares it beside the same member as its ancestor
    // declares it, with one value type class the action takes and one it refuses. The two rows
    // mirror each other: decimal against boolean, then boolean against decimal.
    struct Case {
        ClassDefinition* action;
        pindra::core::OneToOneRelationshipDefinition* narrowed;
        pindra::core::OneToOneRelationshipDefinition* parents;
        int32_t id;
        ClassDefinition* accepted;
        ClassDefinition* refused;
    } const cases[] = {
        {core::SetDoubleAttributeToValueMappingActionClass::getInstance(),
         core::SetDoubleAttributeToValueMappingActionClass::getInstance()->getValueTypeRelationshipDefinition(),
         core::SetAttributeToValueMappingActionClass::getInstance()->getValueTypeRelationshipDefinition(), 5745,
         core::DecimalValueTypeClass::getInstance(), core::BooleanValueTypeClass::getInstance()},
        {core::SetBoolAttributeToKnobValueMappingActionClass::getInstance(),
         core::SetBoolAttributeToKnobValueMappingActionClass::getInstance()->getValueTypeRelationshipDefinition(),
         core::SetAttributeToKnobValueMappingActionClass::getInstance()->getValueTypeRelationshipDefinition(), 5749,
         core::BooleanValueTypeClass::getInstance(), core::DecimalValueTypeClass::getInstance()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.action->getName()));
        // The narrowed definition points at the concrete value type, while the ancestor's still
        // points at the general one. Narrowing must therefore use a definition of its own and not
        // alter the ancestor's.
        EXPECT_EQ(c.narrowed->getToClass(), c.accepted);
        EXPECT_EQ(c.parents->getToClass(), core::ValueTypeClass::getInstance());
        EXPECT_EQ(c.narrowed->getId(), c.id);
        EXPECT_EQ(c.narrowed->getOwnership(), pindra::core::Ownership::SHARED);
        EXPECT_EQ(c.parents->getOwnership(), pindra::core::Ownership::SHARED);
        EXPECT_EQ(modeltest::text(c.narrowed->getRole()), "value_type");
        EXPECT_TRUE(c.narrowed->hasADefaultValue()); // optional
        // Looking the id up on the concrete class has to yield the narrowed definition. If the
        // ancestor's came back, a read would check against the general value type and let the
        // wrong kind through.
        EXPECT_EQ(c.action->getPropertyDefinition(c.id), c.narrowed);
        // Index 2 is the third place, after managed_object_ID and attribute_id.
        EXPECT_EQ(modeltest::memberList(c.action).at(2), std::to_string(c.id) + " value_type");

        auto action = modeltest::withDefaults<ModelObject>(c.action, 4);
        auto good = modeltest::withDefaults<ModelObject>(c.accepted, 5);
        auto bad = modeltest::withDefaults<ModelObject>(c.refused, 5);
        // The lambda captures action by reference, so it serializes whatever action points to at
        // the time of the call. That is what lets the last part of this pass swap in a fresh
        // action and reuse the same lambda.
        auto read = [&] {
            return model->readObject(modeltest::bytesOf(action.get()),
                                     pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        };
        // Sets the member directly, without going through a change from the application, and then
        // round trips it through bytes.
        c.narrowed->initValue(action.get(), good.get());
        SmartPtr<ModelObject> withGood = read();
        ASSERT_NE(withGood.get(), nullptr);
        ASSERT_NE(c.narrowed->getValue(withGood.get()), nullptr);
        // Comparing definitions by pointer asks for the exact class, where a cast would also
        // accept a class derived from it.
        EXPECT_EQ(static_cast<ModelObject*>(c.narrowed->getValue(withGood.get()))->getDefinition(), c.accepted);
        // The wrong kind is put in outside EXPECT_THROW, so initValue has to accept it without
        // complaint. The refusal must come from the read, which finds an object of a type the
        // narrowed member does not take.
        c.narrowed->initValue(action.get(), bad.get());
        EXPECT_THROW(read(), pindra::core::UnexpectedObjectTypeException);
        // Without a value type the action is read as well.
        action = modeltest::withDefaults<ModelObject>(c.action, 4);
        // The lambda now sees the fresh action assigned just above, which has neither the good nor
        // the bad value type.
        SmartPtr<ModelObject> bare = read();
        ASSERT_NE(bare.get(), nullptr);
        EXPECT_EQ(c.narrowed->getValue(bare.get()), nullptr);
    }
    // The numeric step between: the double action's parent narrows to numeric value types.
    EXPECT_EQ(core::SetNumericAttributeToValueMappingActionClass::getInstance()
                  ->getValueTypeRelationshipDefinition()
                  ->getToClass(),
              core::NumericValueTypeClass::getInstance());
}

// The actions are plain document data: no node to tell, and their changes only store.
TEST(MappingActions, TheConcreteActionsListTheirMembersAndHaveNoNode) {
    // Called for its effect: the classes are registered before their member lists are asked for.
    modeltest::registeredModel();
    EXPECT_EQ(modeltest::memberList(core::SetDoubleAttributeToValueMappingActionClass::getInstance()),
              (std::vector<std::string>{"14 managed_object_ID", "5744 attribute_id", "5745 value_type", "5752 value"}));
    // The order is not that of the ids: 10862 stands before 6095. Sorting the members by number
    // would change the order this list fixes.
    EXPECT_EQ(modeltest::memberList(core::SetBoolAttributeToKnobValueMappingActionClass::getInstance()),
              (std::vector<std::string>{"14 managed_object_ID", "5748 attribute_id", "5749 value_type",
                                        "5767 relative_adjustment_scale", "10862 hardware_control_parameter_mappings",
                                        "6095 range_defines_on_state", "6096 min_value", "6097 max_value"}));
    auto number = modeltest::withDefaults<core::SetDoubleAttributeToValueMappingActionBase>(
        core::SetDoubleAttributeToValueMappingActionClass::getInstance());
    auto knob = modeltest::withDefaults<core::SetBoolAttributeToKnobValueMappingActionBase>(
        core::SetBoolAttributeToKnobValueMappingActionClass::getInstance());
    // A null cast shows that the object is not an EngineObject, which is how the test tells that
    // the action has no node.
    EXPECT_EQ(dynamic_cast<core::EngineObject*>(number.get()), nullptr);
    EXPECT_EQ(dynamic_cast<core::EngineObject*>(knob.get()), nullptr);
    number->doSetValue(-3.5);
    // A NaN is ignored rather than stored: the getter below still answers -3.5, the value set just
    // before. A range test alone would not catch it, since comparisons with NaN are false.
    number->doSetValue(std::nan(""));
    knob->doSetRangeDefinesOnState(false);
    knob->doSetMinValue(0.75); // nothing keeps it at or below "max_value"
    knob->doSetMaxValue(0.25);
    // The scale takes negative numbers as they come; -10.0 is read back unchanged below.
    knob->doSetRelativeAdjustmentScale(-10.0);
    EXPECT_EQ(number->getValue(), -3.5);
    EXPECT_FALSE(knob->getRangeDefinesOnState());
    EXPECT_EQ(knob->getMinValue(), 0.75);
    EXPECT_EQ(knob->getMaxValue(), 0.25);
    EXPECT_EQ(knob->getRelativeAdjustmentScale(), -10.0);
}

// "attribute_id" and "operation_id_to_invoke" are read once and never change: the application's change is
// refused with a line, and the engine has no setter of its own (the framework's generic one stops).
TEST(MappingActions, TheIdsAnActionNamesAreFixedOnceRead) {
    modeltest::registeredModel();
    // Joins an action class, the definition of its id member and the exact text expected on
    // stderr, newline included. The first two rows share a line because both members have the role
    // attribute_id.
    struct Case {
        ClassDefinition* action;
        pindra::core::Int32AttributeDefinition* member;
        char const* line;
    } const cases[] = {
        {core::SetDoubleAttributeToValueMappingActionClass::getInstance(),
         core::SetDoubleAttributeToValueMappingActionClass::getInstance()->getAttributeIdAttributeDefinition(),
         "Refused a change from the application: The value of the attribute_id attribute cannot be changed\n"},
        {core::SetBoolAttributeToKnobValueMappingActionClass::getInstance(),
         core::SetBoolAttributeToKnobValueMappingActionClass::getInstance()->getAttributeIdAttributeDefinition(),
         "Refused a change from the application: The value of the attribute_id attribute cannot be changed\n"},
        {core::InvokeOperationMappingActionClass::getInstance(),
         core::InvokeOperationMappingActionClass::getInstance()->getOperationIdToInvokeAttributeDefinition(),
         "Refused a change from the application: The value of the operation_id_to_invoke attribute cannot be "
         "changed\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.action->getName()));
        auto action = modeltest::withDefaults<ModelObject>(c.action);
        // initValue is the way in that stays open for a fixed member: it sets the value the later
        // change must leave alone.
        c.member->initValue(action.get(), 712);
        EXPECT_FALSE(c.member->isSettable());
        // Capturing starts after the set-up and ends right after the change, so the comparison
        // sees what that one call printed. Any further output in between would fail the exact
        // match.
        testing::internal::CaptureStderr();
        // The refused change returns normally instead of throwing or stopping the process; the
        // checks after it could not run otherwise.
        c.member->doSetValue(action.get(), 5752);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(c.member->getInt32Value(action.get()), 712);
        // Read with any int32.
        c.member->initValue(action.get(), INT32_MIN);
        // INT32_MIN goes out to JSON and comes back, which shows that the id has no lower bound in
        // a read and that its sign and full width survive the text.
        SmartPtr<ModelObject> read = modeltest::readJson(c.action, modeltest::jsonOf(action.get()));
        ASSERT_NE(read.get(), nullptr);
        EXPECT_EQ(c.member->getInt32Value(read.get()), INT32_MIN);
    }
}

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the forking
// away from threads that other tests may start.
TEST(MappingActionsDeathTest, TheEngineCannotSetAnActionsAttributeId) {
    // The fast style forks and runs the statement at once in the child, instead of starting the
    // test program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    auto* definition = core::SetDoubleAttributeToValueMappingActionClass::getInstance();
    auto action = modeltest::withDefaults<ModelObject>(definition);
    // The generic setter ends the process, unlike doSetValue, which prints its line and goes on.
    // The statement runs in a child process, and the text is matched as a regular expression
    // against what the child wrote to stderr.
    EXPECT_DEATH(definition->getAttributeIdAttributeDefinition()->setInt32Value(action.get(), 1),
                 "Illegal state: The value of the attribute_id attribute cannot be changed");
}

// --- tracks, presets and the classes that add nothing ---

TEST(CoreMirroredClasses, ATrackIdIsStoredWhenAnyOfItsBytesDiffers) {
    // The casts give both entries one type, which the braced list of the loop needs: the two
    // getInstance() calls return pointers to different classes.
    for (ClassDefinition* definition : {static_cast<ClassDefinition*>(core::TrackClass::getInstance()),
                                        static_cast<ClassDefinition*>(core::TrackGroupClass::getInstance())}) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        // Allocated only, as the framework makes it before the application's value arrives.
        auto track = componenttest::make<core::TrackOrTrackGroupBase>(definition);
        ASSERT_NE(track.get(), nullptr);
        // An object that was allocated without its defaults has the default UUID as its id.
        EXPECT_EQ(track->getTrackId(), base::core::UUID());
        unsigned char bytes[16] = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                   0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
        // The UUID has to keep a copy of the sixteen bytes, since the array is changed below and
        // first must still stand for the old value.
        base::core::UUID const first(bytes);
        track->doSetTrackId(first);
        EXPECT_EQ(track->getTrackId(), first);
        // The new id differs from the first in its last byte alone, 0xc8 against 0xc9. A setter
        // that compared fewer than sixteen bytes would take the two as equal and drop the change.
        bytes[15] = 0xc9;
        base::core::UUID const lastByte(bytes);
        track->doSetTrackId(lastByte);
        EXPECT_EQ(track->getTrackId(), lastByte);
        EXPECT_FALSE(track->getTrackId() == first);
        // Setting an equal id, built anew from the same bytes, leaves the stored value as it is.
        track->doSetTrackId(base::core::UUID(bytes));
        EXPECT_EQ(track->getTrackId(), lastByte);
    }
}

TEST(CoreMirroredClasses, AudioPresetsStartWithTheUnsupportedBusType) {
    modeltest::registeredModel();
    // The id is negative, so code that uses bus type ids as an index has to deal with this value
    // first.
    EXPECT_EQ(core::AudioBusType::UNSUPPORTED->getId(), -1);
    // The member number depends on the side: the three destination presets have their bus type
    // under 4494, the two source presets under 4497.
    struct Case {
        ClassDefinition* preset;
        int32_t member;
    } const cases[] = {
        {core::MachineSpecificHardwareAudioDestinationPresetClass::getInstance(), 4494},
        {core::TrackAudioDestinationPresetClass::getInstance(), 4494},
        {core::MonitoringRouterAudioDestinationPresetClass::getInstance(), 4494},
        {core::DeviceChainAudioSourcePresetClass::getInstance(), 4497},
        {core::TrackPostFaderAudioSourcePresetClass::getInstance(), 4497},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.preset->getName()));
        auto preset = modeltest::withDefaults<ModelObject>(c.preset);
        // ASSERT and not EXPECT, because the next line dereferences the definition that was found.
        ASSERT_NE(c.preset->getPropertyDefinition(c.member), nullptr);
        EXPECT_EQ(modeltest::text(c.preset->getPropertyDefinition(c.member)->getName()), "audio_bus_type");
        // Starts as null so that a preset which matches neither base below is caught by the ASSERT
        // instead of passing unnoticed.
        pindra::core::EnumValue const* value = nullptr;
        if (auto* destination = dynamic_cast<core::AudioDestinationPresetBase*>(preset.get()))
            value = destination->getAudioBusType();
        else if (auto* source = dynamic_cast<core::AudioSourcePresetBase*>(preset.get()))
            value = source->getAudioBusType();
        ASSERT_NE(value, nullptr);
        // Compares pointers: the default has to be the shared UNSUPPORTED value itself, not
        // another object with the same id.
        EXPECT_EQ(value, core::AudioBusType::UNSUPPORTED);
        EXPECT_EQ(value->getId(), -1);
    }
}

TEST(CoreMirroredClasses, FourClassesAddNoMember) {
    modeltest::registeredModel();
    ClassDefinition* const classes[] = {core::TrackNoteSourceClass::getInstance(),
                                        core::ContinuousValueAtomClass::getInstance(),
                                        core::DeviceChainAudioSourcePresetClass::getInstance(),
                                        core::MachineSpecificHardwareAudioDestinationPresetClass::getInstance()};
    for (ClassDefinition* definition : classes) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        ASSERT_NE(definition->getParentClass(), nullptr);
        // Compares ids, names and order with those of the parent, so a member added to one of
        // these classes, or to its parent alone, shows up here.
        EXPECT_EQ(modeltest::memberList(definition), modeltest::memberList(definition->getParentClass()));
    }
    EXPECT_EQ(core::TrackNoteSourceClass::getInstance()->getParentClass(),
              core::SelectableNoteSourceClass::getInstance());
    EXPECT_EQ(core::ContinuousValueAtomClass::getInstance()->getParentClass(),
              core::NumericValueAtomClass::getInstance());
    // Spells the list out as well, because comparing child and parent would still pass if both
    // changed together.
    EXPECT_EQ(modeltest::memberList(core::TrackNoteSourceClass::getInstance()),
              (std::vector<std::string>{"14 managed_object_ID", "656 name", "5072 midi_channel",
                                        "7230 absolute_delay_for_recording_compensation"}));
    EXPECT_EQ(
        modeltest::memberList(core::DeviceChainAudioSourcePresetClass::getInstance()),
        (std::vector<std::string>{"14 managed_object_ID", "4497 audio_bus_type", "5190 path_to_source_in_device"}));
}

// Members the application sets only with the object: a change of one later is refused with the generator's
// line, the stored value stays, and the engine goes on.
TEST(CoreMirroredClasses, AnApplicationsChangeOfAFixedMemberIsRefusedAndTheEngineGoesOn) {
    modeltest::registeredModel();
    auto* helpers = core::EngineSharedMemoryHelperClass::getInstance();
    auto transfer = modeltest::withDefaults<ModelObject>(mvr::common_atoms::GateGainComputerAtomClass::getInstance());
    auto voices = modeltest::withDefaults<ModelObject>(mvr::common_atoms::PolyphonicNoteVoiceAtomClass::getInstance());
    auto preset = modeltest::withDefaults<ModelObject>(core::DeviceChainAudioSourcePresetClass::getInstance());
    // Three separate helpers: one held by the transfer atom, one held by the voices atom and one
    // that stays free to be offered as the replacement.
    auto held = modeltest::withDefaults<ModelObject>(helpers);
    auto heldByVoices = modeltest::withDefaults<ModelObject>(helpers);
    auto other = modeltest::withDefaults<ModelObject>(helpers);
    // The lambdas capture the objects above by reference and run in the loop further down, so
    // those objects have to live until it ends. Each row has its own set-up, change and check
    // because the members differ in kind: two relationships and one text attribute.
    struct Case {
        char const* name;
        std::function<void()> before;
        std::function<void()> change;
        std::function<bool()> unchanged;
        char const* line;
    } const cases[] = {
        {"engine_analysis_helper",
         [&] {
             // The value is set through the ancestor's definition and later changed through the
             // concrete class's own. Both must reach the same stored value.
             mvr::common_atoms::TransferFunctionAtomClass::getInstance()
                 ->getEngineAnalysisHelperRelationshipDefinition()
                 ->initValue(transfer.get(), held.get());
         },
         [&] {
             mvr::common_atoms::GateGainComputerAtomClass::getInstance()
                 ->getEngineAnalysisHelperRelationshipDefinition()
                 ->doSetValue(transfer.get(), other.get());
         },
         [&] {
             // Three conditions together: the old helper is still the value, it still has its
             // parent, and the offered one gained none. A setter that attached the new helper
             // before refusing, or released the old one, would fail here.
             return mvr::common_atoms::GateGainComputerAtomClass::getInstance()
                            ->getEngineAnalysisHelperRelationshipDefinition()
                            ->getValue(transfer.get()) == held.get() &&
                    held->getParentRelationship() != nullptr && other->getParentRelationship() == nullptr;
         },
         "Refused a change from the application: engine_analysis_helper is not settable\n"},
        {"engine_shared_memory_helper",
         [&] {
             mvr::common_atoms::PolyphonicNoteVoiceAtomClass::getInstance()
                 ->getEngineSharedMemoryHelperRelationshipDefinition()
                 ->initValue(voices.get(), heldByVoices.get());
         },
         [&] {
             // Offers null, so clearing a fixed relationship is refused in the same way as
             // replacing its object.
             mvr::common_atoms::PolyphonicNoteVoiceAtomClass::getInstance()
                 ->getEngineSharedMemoryHelperRelationshipDefinition()
                 ->doSetValue(voices.get(), nullptr);
         },
         [&] {
             return mvr::common_atoms::PolyphonicNoteVoiceAtomClass::getInstance()
                        ->getEngineSharedMemoryHelperRelationshipDefinition()
                        ->getValue(voices.get()) == heldByVoices.get();
         },
         "Refused a change from the application: engine_shared_memory_helper is not settable\n"},
        {"path_to_source_in_device",
         [&] {
             core::DeviceRelatedAudioSourcePresetClass::getInstance()
                 ->getPathToSourceInDeviceAttributeDefinition()
                 ->initValue(preset.get(), base::core::String("chain/0"));
         },
         [&] {
             // "chain/1" differs from the stored "chain/0", so a refusal cannot be mistaken for a
             // change to an equal value being skipped.
             core::DeviceChainAudioSourcePresetClass::getInstance()
                 ->getPathToSourceInDeviceAttributeDefinition()
                 ->doSetValue(preset.get(), base::core::String("chain/1"));
         },
         [&] {
             return modeltest::text(dynamic_cast<core::DeviceRelatedAudioSourcePresetBase*>(preset.get())
                                        ->getPathToSourceInDevice()) == "chain/0";
         },
         "Refused a change from the application: The value of the path_to_source_in_device attribute cannot be "
         "changed\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The set-up runs before capturing starts, so nothing it may print gets into the line
        // compared below.
        c.before();
        testing::internal::CaptureStderr();
        c.change();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        // Checked after the output: the printed line alone would not show that the stored value
        // survived.
        EXPECT_TRUE(c.unchanged());
    }
}

} // namespace

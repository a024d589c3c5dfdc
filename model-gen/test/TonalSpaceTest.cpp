// The tonal space and its tuning, which the transport holds and the engine only mirrors, and the further
// members and facts that the tonal space's table gives for classes specified elsewhere.
#include "model-gen/mavro_core/EqualTemperedTuningBase.h"
#include "model-gen/mavro_core/EqualTemperedTuningClass.h"
#include "model-gen/mavro_core/GrooveAccentAmountValueAtomClass.h"
#include "model-gen/mavro_core/GrooveAccentPhaseValueAtomClass.h"
#include "model-gen/mavro_core/MidiClockSlaveComponentClass.h"
#include "model-gen/mavro_core/SpecialDecimalValueAtomClass.h"
#include "model-gen/mavro_core/TimeSignatureValueAtomClass.h"
#include "model-gen/mavro_core/TonalSpaceBase.h"
#include "model-gen/mavro_core/TonalSpaceClass.h"
#include "model-gen/mavro_core/TuningClass.h"
#include "model-gen/mavro_core/TwelveToneSpaceBase.h"
#include "model-gen/mavro_core/TwelveToneSpaceClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "base/core/BoxedValues.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/NumericAttributeDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/json_io/JSONStreamingObjectInput.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::memberList;
using modeltest::text;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;

// The members a class adds to those of its parent.
std::vector<std::string> ownMembers(ClassDefinition const* definition) {
    // The parent's member count serves as the number of leading members to leave out, so this
    // relies on a definition listing its inherited members first and its own after them. The
    // parent is dereferenced without a check, so pass only classes that have one.
    return memberList(definition, definition->getParentClass()->getMemberDefinitions().size());
}

TEST(TonalSpaceTest, TheSpaceHoldsPitchFrequencyAndAnOwnedTuning) {
    // The tests in this file call this before they ask for any class definition. Keep it first in
    // a new test.
    modeltest::registeredModel();
    auto* space = core::TonalSpaceClass::getInstance();
    EXPECT_TRUE(space->isAbstract());
    EXPECT_TRUE(core::TuningClass::getInstance()->isAbstract());
    EXPECT_FALSE(core::TwelveToneSpaceClass::getInstance()->isAbstract());
    EXPECT_FALSE(core::EqualTemperedTuningClass::getInstance()->isAbstract());
    // An entry is the member's id and name in one string. The vectors are compared whole, so a
    // further member, a missing one or a different order fails here as much as a wrong id.
    EXPECT_EQ(ownMembers(space), (std::vector<std::string>{"593 root_pitch", "594 root_frequency", "595 current_tuning"}));
    // A twelve-tone space reports the same members as any tonal space; the tunings have none.
    EXPECT_EQ(memberList(core::TwelveToneSpaceClass::getInstance()), memberList(space));
    // Compares only what the class adds to its parent, whereas the twelve-tone check above
    // compares complete lists, inherited members included.
    EXPECT_TRUE(ownMembers(core::EqualTemperedTuningClass::getInstance()).empty());
    EXPECT_EQ(core::TwelveToneSpaceClass::getInstance()->getId(), 251);
    EXPECT_EQ(core::EqualTemperedTuningClass::getInstance()->getId(), 36);

    // Both names must be attributes, because the observable check in the loop dereferences the
    // cast to AttributeDefinition directly. The relationship current_tuning is therefore looked up
    // separately after the loop.
    for (char const* name : {"root_pitch", "root_frequency"}) {
        SCOPED_TRACE(name);
        pindra::core::PropertyDefinition* property = space->getPropertyDefinition(String(name));
        // Asserts rather than expects, since the following lines dereference the property. A
        // misspelt name then ends the test with a message instead of a crash.
        ASSERT_NE(property, nullptr);
        // Required, yet without a declared default: the 0.0 found at the end of this test comes
        // from the default initialisation and not from a default value in the definition.
        EXPECT_FALSE(property->hasADefaultValue());
        EXPECT_TRUE(property->isRequired());
        EXPECT_FALSE(property->isTransient());
        EXPECT_FALSE(dynamic_cast<pindra::core::AttributeDefinition*>(property)->isObservable());
    }
    auto* tuning = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(
        space->getPropertyDefinition(String("current_tuning")));
    ASSERT_NE(tuning, nullptr);
    EXPECT_TRUE(tuning->isRequired());
    // An owned tuning that must be there shows up twice in the definition, as the required flag
    // and as a lower count of one.
    EXPECT_EQ(tuning->getMinCount(), 1u);
    EXPECT_FALSE(tuning->isObservable());

    // Initialised with defaults, the two numbers are 0.0.
    SmartPtr<ModelObject> object(core::TwelveToneSpaceClass::getInstance()->allocate());
    // An object from allocate() gets afterAllocation() before its properties are initialised; the
    // hand-made tuning in the next test follows the same order.
    object->afterAllocation();
    // Initialises through the definitions of the concrete class, whose list includes the members
    // inherited from the tonal space. That is how root_pitch and root_frequency are reached here.
    for (pindra::core::PropertyDefinition* property : core::TwelveToneSpaceClass::getInstance()->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    auto* twelve = dynamic_cast<core::TwelveToneSpaceBase*>(object.get());
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->getRootPitch(), 0.0);
    EXPECT_EQ(twelve->getRootFrequency(), 0.0);
}

TEST(TonalSpaceTest, ReadingASpaceMakesItsTuningAndReplacingTheTuningReleasesTheOldOne) {
    modeltest::registeredModel();
    // A class is written as its name with the id in parentheses, so 251 and 36 must agree with the
    // ids checked in the test above. The tuning is nested in the space's data with empty data of
    // its own, as it has no members.
    SmartPtr<pindra::json_io::JSONStreamingObjectInput> input(pindra::json_io::JSONStreamingObjectInput::create(
        String("{ class : \"mavro_core.twelve_tone_space(251)\", data : { root_pitch : 69.0, root_frequency : 440.0, "
               "current_tuning : { class : \"mavro_core.equal_tempered_tuning(36)\", data : { } } } }")));
    SmartPtr<ModelObject> read(
        core::TwelveToneSpaceClass::getInstance()->readObject(input.get(), pindra::core::ReadOptions::ALL_PROPERTIES));
    auto* space = dynamic_cast<core::TwelveToneSpaceBase*>(read.get());
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->getRootPitch(), 69.0);
    EXPECT_EQ(space->getRootFrequency(), 440.0);
    // Holds a reference of our own. Without it the old tuning could be gone once the space lets go
    // of it, and the parent and count checks at the end would read a dead object.
    SmartPtr<core::TuningBase> first(space->getCurrentTuning());
    ASSERT_NE(first.get(), nullptr);
    EXPECT_NE(dynamic_cast<core::EqualTemperedTuningBase*>(first.get()), nullptr);
    // Reading has to set the child's parent link as well as the space's member; the replacement
    // below relies on the same link being moved.
    EXPECT_EQ(first->getParent(), space);

    SmartPtr<ModelObject> next(core::EqualTemperedTuningClass::getInstance()->allocate());
    next->afterAllocation();
    auto* nextTuning = dynamic_cast<core::TuningBase*>(next.get());
    // One call has four effects that are checked below: the space returns the new tuning, the new
    // tuning's parent is the space, the old tuning has no parent, and the space's reference to the
    // old one is dropped.
    space->doSetCurrentTuning(nextTuning);
    EXPECT_EQ(space->getCurrentTuning(), nextTuning);
    EXPECT_EQ(next->getParent(), space);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(first->getRefCount(), 1); // only ours is left
}

// The rows of the tonal space's table for classes of this wave: ids, kinds, defaults and transient flags.
TEST(TonalSpaceTest, FurtherGeneratedMembersCarryTheirIdsDefaultsAndFlags) {
    modeltest::registeredModel();
    struct Row {
        ClassDefinition* definition;
        char const* member;
        int32_t id;
        bool transient;
        // Empty means that the definition has no default at all, which differs from a default of
        // 0.0: numerator has none, start_time has 0.0. It is compared for numeric members only, so
        // the empty entry of display_value is not looked at.
        std::optional<double> defaultValue;
        bool bounded; // the full int32 range
    };
    auto* signature = core::TimeSignatureValueAtomClass::getInstance();
    auto* clock = core::MidiClockSlaveComponentClass::getInstance();
    Row const rows[] = {
        {signature, "value", 7358, false, {}, true},
        {signature, "numerator", 7367, true, {}, true},
        {signature, "denominator", 7368, true, {}, true},
        {signature, "tick_rate", 7369, true, {}, true},
        {signature, "start_time", 7331, true, 0.0, false},
        {signature, "start_measure", 7332, true, 0.0, true},
        {signature, "start_ticks", 7498, true, 0.0, true},
        {signature, "display_value", 7376, true, {}, false},
        {clock, "offset_in_milliseconds", 7237, true, 0.0, false},
        {clock, "smoothness", 7311, true, 0.5, false},
    };
    // The loop handles members of two classes, so the definition travels in the row. The trace
    // names just the member, which is enough while no name occurs twice in the table.
    for (Row const& r : rows) {
        SCOPED_TRACE(r.member);
        pindra::core::PropertyDefinition* property = r.definition->getPropertyDefinition(String(r.member));
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->getPropertyIdentifier().getId(), r.id);
        EXPECT_EQ(property->isTransient(), r.transient);
        EXPECT_FALSE(dynamic_cast<pindra::core::AttributeDefinition*>(property)->isObservable());
        // The kind of the definition picks the checks. Numeric members have their default and,
        // where the row says so, their bounds compared; a row with bounded false says nothing
        // about bounds, it merely leaves them unchecked.
        if (auto* numeric = dynamic_cast<pindra::core::NumericAttributeDefinition*>(property)) {
            base::core::Number* d = numeric->getDefaultValue();
            // A null default becomes an empty optional, so both sides compare directly: smoothness
            // gives 0.5 against 0.5, tick_rate gives empty against empty, and a default appearing
            // where none is expected fails.
            EXPECT_EQ(d ? std::optional<double>(d->getDoubleValue()) : std::nullopt, r.defaultValue);
            if (r.bounded) {
                ASSERT_NE(numeric->getMinValue(), nullptr);
                ASSERT_NE(numeric->getMaxValue(), nullptr);
                // Both ends of the int32 range are exactly representable as a double, so plain
                // equality is enough.
                EXPECT_EQ(numeric->getMinValue()->getDoubleValue(), -2147483648.0);
                EXPECT_EQ(numeric->getMaxValue()->getDoubleValue(), 2147483647.0);
            }
        } else {
            // The display text starts empty; the time-signature atom's own table gives it the default "".
            EXPECT_TRUE(property->hasADefaultValue());
        }
    }
    EXPECT_EQ(signature->getId(), 2036);
    EXPECT_EQ(clock->getId(), 1972);
    // The two getInstance() calls return different pointer types, and a braced list in a
    // range-based for needs a single element type, hence the casts to the common base.
    for (ClassDefinition* accent : {static_cast<ClassDefinition*>(core::GrooveAccentPhaseValueAtomClass::getInstance()),
                                    static_cast<ClassDefinition*>(core::GrooveAccentAmountValueAtomClass::getInstance())}) {
        SCOPED_TRACE(text(accent->getName()));
        EXPECT_EQ(accent->getParentClass(), core::SpecialDecimalValueAtomClass::getInstance());
        // With no members of its own, an accent class differs from its parent in identity only,
        // which is why the ids are checked separately below.
        EXPECT_TRUE(ownMembers(accent).empty());
        EXPECT_FALSE(accent->isAbstract());
    }
    EXPECT_EQ(core::GrooveAccentPhaseValueAtomClass::getInstance()->getId(), 1223);
    EXPECT_EQ(core::GrooveAccentAmountValueAtomClass::getInstance()->getId(), 1222);
}

} // namespace

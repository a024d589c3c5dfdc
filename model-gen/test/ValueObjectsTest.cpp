// Values: a text or an integer held with the value type that describes it. Each class narrows the
// value type's target; the value only counts a reference to its type, whose parent it never touches.
#include "model-gen/mavro_core/IntegerValueAtomClass.h"
#include "model-gen/mavro_core/IntegerValueBase.h"
#include "model-gen/mavro_core/IntegerValueClass.h"
#include "model-gen/mavro_core/IntegerValueTypeClass.h"
#include "model-gen/mavro_core/NumericValueClass.h"
#include "model-gen/mavro_core/NumericValueTypeClass.h"
#include "model-gen/mavro_core/StringValueBase.h"
#include "model-gen/mavro_core/StringValueClass.h"
#include "model-gen/mavro_core/StringValueTypeClass.h"
#include "model-gen/mavro_core/ValueClass.h"
#include "model-gen/mavro_core/ValueTypeBase.h"
#include "model-gen/mavro_core/ValueTypeClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;

// Each row pairs a class with the definition its own accessor returns and the target that
// definition must have. The id 619 and the name are the same in the four rows, so narrowing swaps
// the target and keeps the identity under which the member is looked up and listed.
TEST(ValueObjectsTest, EachValueClassNarrowsTheTargetOfItsSharedValueType) {
    modeltest::registeredModel();
    struct Case {
        ClassDefinition* owner;
        pindra::core::RelationshipDefinition* valueType;
        ClassDefinition* target;
    };
    std::vector<Case> const cases = {
        {core::ValueClass::getInstance(), core::ValueClass::getInstance()->getValueTypeRelationshipDefinition(),
         core::ValueTypeClass::getInstance()},
        {core::NumericValueClass::getInstance(),
         core::NumericValueClass::getInstance()->getValueTypeRelationshipDefinition(),
         core::NumericValueTypeClass::getInstance()},
        {core::StringValueClass::getInstance(),
         core::StringValueClass::getInstance()->getValueTypeRelationshipDefinition(),
         core::StringValueTypeClass::getInstance()},
        {core::IntegerValueClass::getInstance(),
         core::IntegerValueClass::getInstance()->getValueTypeRelationshipDefinition(),
         core::IntegerValueTypeClass::getInstance()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.owner->getName()));
        // Stops the test on a null definition, because the checks below dereference it.
        ASSERT_NE(c.valueType, nullptr);
        EXPECT_EQ(c.valueType->getId(), 619);
        EXPECT_EQ(modeltest::text(c.valueType->getName()), "value_type");
        EXPECT_EQ(c.valueType->getToClass(), c.target);
        EXPECT_EQ(c.valueType->getOwnership(), pindra::core::Ownership::SHARED);
        EXPECT_FALSE(c.valueType->isTransient());
        EXPECT_TRUE(c.valueType->isRequired());
        // The narrowed definition stands where the inherited one stood: first after the object id.
        EXPECT_EQ(c.owner->getPropertyDefinition(base::core::String("value_type")), c.valueType);
    }
    // Each entry is the member's id and name, and comparing vectors makes the order part of the
    // check. Both classes call their last member "value", but with different ids: 271 for the text
    // and 194 for the integer.
    EXPECT_EQ(modeltest::memberList(core::StringValueClass::getInstance()),
              (std::vector<std::string>{"14 managed_object_ID", "619 value_type", "271 value"}));
    EXPECT_EQ(modeltest::memberList(core::IntegerValueClass::getInstance()),
              (std::vector<std::string>{"14 managed_object_ID", "619 value_type", "194 value"}));
}

// The defaults fill the value but not the value type, which stays null although its relationship
// is marked as required. Code that creates a value therefore has to set the type itself.
TEST(ValueObjectsTest, NewValuesHoldTheEmptyTextAndZero) {
    auto text = modeltest::withDefaults<core::StringValueBase>(core::StringValueClass::getInstance());
    auto number = modeltest::withDefaults<core::IntegerValueBase>(core::IntegerValueClass::getInstance());
    ASSERT_TRUE(text && number);
    EXPECT_EQ(text->getValue(), base::core::String());
    EXPECT_EQ(number->getValue(), 0);
    EXPECT_EQ(text->getValueType(), nullptr);
    EXPECT_EQ(number->getValueType(), nullptr);
}

// Builds one text and one integer value, each with a value type of the matching class, and
// compares both ends of the encoding with literal bytes. The literals pin the byte layout, which a
// round trip alone could not do.
TEST(ValueObjectsTest, TheEncodingCarriesTheValueTypeThenTheValue) {
    pindra::core::Model* model = modeltest::registeredModel();
    auto stringType = modeltest::withDefaults<ModelObject>(core::StringValueTypeClass::getInstance());
    auto text = modeltest::withDefaults<core::StringValueBase>(core::StringValueClass::getInstance());
    modeltest::setOne(text.get(), "value_type", stringType.get());
    core::StringValueClass::getInstance()->getValueAttributeDefinition()->initValue(text.get(),
                                                                                    base::core::String("Hz"));
    auto numberType = modeltest::withDefaults<ModelObject>(core::IntegerValueTypeClass::getInstance());
    auto number = modeltest::withDefaults<core::IntegerValueBase>(core::IntegerValueClass::getInstance());
    modeltest::setOne(number.get(), "value_type", numberType.get());
    // In two's complement -2 is 0xFFFFFFFE, which gives the expected tail FF FF FF FE, high byte
    // first.
    core::IntegerValueClass::getInstance()->getValueAttributeDefinition()->initValue(number.get(), -2);

    struct Case {
        char const* what;
        ModelObject* value;
        // Two 32-bit numbers, high byte first: 119 and 284 for the text (0x77 and 0x011C), 77 and
        // 143 for the integer (0x4D and 0x8F).
        std::vector<unsigned char> head; // the value's class, then its value type's class
        // Compared from the end of the encoding, so whatever the value type writes between head
        // and tail is left unchecked here. For "Hz" it is the length 2 in four bytes, then the two
        // letters.
        std::vector<unsigned char> tail; // the value after the value type
    };
    std::vector<Case> const cases = {
        {"string value",
         text.get(),
         {0x00, 0x00, 0x00, 0x77, 0x00, 0x00, 0x01, 0x1C},
         {0x00, 0x00, 0x00, 0x02, 'H', 'z'}},
        {"integer value", number.get(), {0x00, 0x00, 0x00, 0x4D, 0x00, 0x00, 0x00, 0x8F}, {0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> const bytes = modeltest::bytesOf(c.value, pindra::core::WriteOptions::DEFAULT);
        // The iterator arithmetic below needs at least this many bytes; with fewer, it would step
        // outside the vector.
        ASSERT_GE(bytes.size(), c.head.size() + c.tail.size());
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.head.size())), c.head);
        EXPECT_EQ(std::vector<unsigned char>(bytes.end() - std::ptrdiff_t(c.tail.size()), bytes.end()), c.tail);
        // Read back, the value holds a value type of the narrowed class and the same value.
        SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        ASSERT_TRUE(read);
        // Encoding the object again and comparing whole vectors covers each byte, including the
        // middle part that head and tail skip.
        EXPECT_EQ(modeltest::bytesOf(read.get(), pindra::core::WriteOptions::DEFAULT), bytes);
    }
    // The string value type carries nothing of its own: the text follows its header directly.
    EXPECT_EQ(modeltest::bytesOf(text.get(), pindra::core::WriteOptions::DEFAULT).size(), 8u + 6u);
}

// The type first gets the atom as its parent and is then also referenced by a value. Reference
// count and parent are checked while the value exists and again after it is gone.
TEST(ValueObjectsTest, DestroyingAValueReleasesItsValueTypeAndLeavesTheTypesParent) {
    auto atom = modeltest::withDefaults<ModelObject>(core::IntegerValueAtomClass::getInstance());
    auto type = modeltest::withDefaults<ModelObject>(core::IntegerValueTypeClass::getInstance());
    ASSERT_TRUE(atom && type);
    modeltest::setOne(atom.get(), "value_type", type.get());
    ASSERT_EQ(type->getParent(), atom.get());
    // Read after the atom has taken the type, so the later differences come from the value alone.
    int32_t const held = type->getRefCount();

    auto value = modeltest::withDefaults<core::IntegerValueBase>(core::IntegerValueClass::getInstance());
    modeltest::setOne(value.get(), "value_type", type.get());
    EXPECT_EQ(static_cast<ModelObject*>(value->getValueType()), type.get());
    EXPECT_EQ(type->getRefCount(), held + 1);
    EXPECT_EQ(type->getParent(), atom.get()) << "a shared reference does not adopt the type";
    // Clears the only smart pointer to the value that the test holds. The count must drop by
    // exactly one: dropping more would take away a reference that the atom or the local pointer
    // still relies on.
    value = nullptr;
    EXPECT_EQ(type->getRefCount(), held);
    EXPECT_EQ(type->getParent(), atom.get());
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix in the
// suite name has an effect.
TEST(ValueObjectsDeathTest, TheAbstractValueClassesRefuseAllocation) {
    // In this style the child process starts the test program again and runs this test from its
    // beginning, so the model is registered in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modeltest::registeredModel();
    // The casts give both elements one pointer type, without which the braced list could not be
    // deduced.
    for (ClassDefinition* definition : {static_cast<ClassDefinition*>(core::ValueClass::getInstance()),
                                        static_cast<ClassDefinition*>(core::NumericValueClass::getInstance())}) {
        SCOPED_TRACE(modeltest::text(definition->getName()));
        // The call dies in a child process, so the loop carries on to the second class. The text
        // is matched as a pattern against what the child writes to its error stream.
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
}

} // namespace

/*
 * Exercises the array attributes of the sample data class: their types, boxed values, clones,
 * encoding, reading and writing, and the changes they refuse. Each test allocates its own objects.
 * Most fill a field directly through getFieldPointer, which also works for attributes whose
 * setters refuse a change, and then look at the result by another route, such as an attribute
 * holder, a clone or a decoded copy. The refusals end the process, so they are checked as death
 * tests.
 */
#include "pindra/core/BoolArrayType.h"
#include "pindra/core/ValueType.h"
#include "base/core/Vector.h"
#include "pindra/io/TypeIdentifier.h"
#include "pindra/test/RecordingObjectOutput.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "pindra/test/TestObjectsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::AttributeDefinition;
using pindra::core::ModelObject;
using pindra::test::ScriptedObjectInput;
using pindra::test::Token;
using testmodel::SampleDataBase;
using testmodel::SampleDataClass;

namespace {

// One row of expectations for an attribute, looked up by name. The value type is kept as a
// function pointer, so it is fetched inside the loop and not while the table is built.
struct ArrayKind {
    char const* name;
    pindra::io::TypeIdentifier* typeIdentifier;
    pindra::core::ValueType* (*valueType)();
};

} // namespace

// Type identifiers and value types are compared as pointers, so each attribute must return the
// very same shared object as the table, not merely an equal one.
TEST_F(ObjectModelTest, EachArrayKindHasItsTypesAndNeverADefault) {
    std::vector<ArrayKind> const kinds = {
        {"flags", &pindra::io::gBoolArray, pindra::core::ValueType::getBoolArrayValueType},
        {"bytes", &pindra::io::gByteArray, pindra::core::ValueType::getByteArrayValueType},
        {"shorts", &pindra::io::gInt16Array, pindra::core::ValueType::getInt16ArrayValueType},
        {"ints", &pindra::io::gInt32Array, pindra::core::ValueType::getInt32ArrayValueType},
        {"longs", &pindra::io::gInt64Array, pindra::core::ValueType::getInt64ArrayValueType},
        {"floats", &pindra::io::gFloatArray, pindra::core::ValueType::getFloatArrayValueType},
        {"doubles", &pindra::io::gDoubleArray, pindra::core::ValueType::getDoubleArrayValueType},
        {"names", &pindra::io::gStringArray, pindra::core::ValueType::getStringArrayValueType},
    };
    SmartPtr<ModelObject> data(SampleDataClass::getInstance()->allocate());
    for (ArrayKind const& kind : kinds) {
        AttributeDefinition* definition = SampleDataClass::getInstance()->getAttributeDefinition(String(kind.name));
        // Stops the test here, because the next checks dereference the definition.
        ASSERT_NE(definition, nullptr) << kind.name;
        EXPECT_EQ(definition->getTypeIdentifier(), kind.typeIdentifier) << kind.name;
        EXPECT_EQ(definition->getType(), kind.valueType()) << kind.name;
        EXPECT_FALSE(definition->hasADefaultValue()) << kind.name;
        // The arrays of this new object have not been filled, yet they do not count as being at
        // their default, because there is none. The write test further down depends on the same
        // rule.
        EXPECT_FALSE(definition->isAtDefaultValue(data.get())) << kind.name;
        EXPECT_TRUE(definition->isRequired()) << kind.name;
    }
    // The cache array is the exception to the required check, which is why it has no row in the
    // table.
    EXPECT_FALSE(SampleDataClass::getInstance()->getCacheAttributeDefinition()->isRequired());
}

// Follows one array through its holder: the box must be independent of the field, and holders must
// compare by the member they stand for.
TEST_F(ObjectModelTest, AnArrayValueIsACopyInANewBox) {
    SmartPtr<ModelObject> data(SampleDataClass::getInstance()->allocate());
    *SampleDataClass::getInstance()->getIntsAttributeDefinition()->getFieldPointer(data.get()) = {1, 2, 3};
    SmartPtr<pindra::core::Attribute> ints = data->getAttribute(String("ints"));
    SmartPtr<base::core::Object> value(ints->getValue());
    // The cast checks that the box holds 32-bit integers; a box of another element type would give
    // null and end the test.
    auto* box = dynamic_cast<base::core::Vector<int32_t>*>(value.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getValue(), (std::vector<int32_t>{1, 2, 3}));
    // Changing the box shows whether it shares storage with the field: the box now has four items
    // while the field must still have three.
    box->getValue().push_back(4);
    EXPECT_EQ(static_cast<SampleDataBase*>(data.get())->getInts(), (std::vector<int32_t>{1, 2, 3}));
    // The first box is still held at this point, so the new one cannot reuse its address and the
    // comparison of pointers means something.
    SmartPtr<base::core::Object> again(ints->getValue());
    EXPECT_NE(again.get(), value.get());

    // Two holders of the same array of one object are the same member; of two objects, they are not.
    SmartPtr<ModelObject> other(SampleDataClass::getInstance()->allocate());
    EXPECT_TRUE(ints->equals(data->getAttribute(String("ints")).get()));
    // 4863 is the id of ints, so a lookup by id has to lead to the same member as a lookup by
    // name.
    EXPECT_TRUE(ints->isSameAs(data->getAttribute(4863).get()));
    EXPECT_FALSE(ints->equals(other->getAttribute(String("ints")).get()));
    EXPECT_FALSE(ints->isSameAs(other->getAttribute(String("ints")).get()));
    EXPECT_FALSE(ints->equals(data->getAttribute(String("longs")).get()));
}

// Nine is one more than fits in a byte at one bit each, so a packed copy needs a second, partly
// filled byte. The last value is true, so a ninth bit that is lost or cleared shows up.
TEST_F(ObjectModelTest, NineBooleansSurviveEveryCopy) {
    std::vector<bool> const nine = {true, false, false, true, true, false, true, false, true};
    SampleDataClass* c = SampleDataClass::getInstance();
    SmartPtr<ModelObject> data(c->allocate());
    *c->getFlagsAttributeDefinition()->getFieldPointer(data.get()) = nine;

    // The holder is a temporary that is gone after this statement; the box lives on because value
    // holds it.
    SmartPtr<base::core::Object> value(data->getAttribute(String("flags"))->getValue());
    EXPECT_EQ(static_cast<base::core::Vector<bool>*>(value.get())->getValue(), nine);

    SmartPtr<ModelObject> copy = data->clone();
    EXPECT_EQ(static_cast<SampleDataBase*>(copy.get())->getFlags(), nine);

    // A full round trip: the object that is read back is built from the encoded bytes, not from
    // data.
    SmartPtr<ModelObject> read = decode(encode(data.get()));
    EXPECT_EQ(static_cast<SampleDataBase*>(read.get())->getFlags(), nine);
}

// The source's cache is filled as well, so that an empty cache in the clone proves it was skipped
// and was not just empty to begin with.
TEST_F(ObjectModelTest, ACloneCopiesEveryArrayButTheTransientOne) {
    SampleDataClass* c = SampleDataClass::getInstance();
    SmartPtr<ModelObject> data(c->allocate());
    *c->getNamesAttributeDefinition()->getFieldPointer(data.get()) = {String("x"), String("y")};
    *c->getDoublesAttributeDefinition()->getFieldPointer(data.get()) = {1.5};
    *c->getCacheAttributeDefinition()->getFieldPointer(data.get()) = {9};

    SmartPtr<ModelObject> copy = data->clone();
    auto* source = static_cast<SampleDataBase*>(data.get());
    auto* target = static_cast<SampleDataBase*>(copy.get());
    EXPECT_EQ(target->getNames(), source->getNames());
    EXPECT_EQ(target->getDoubles(), source->getDoubles());
    // Equal contents at different addresses show that the clone has its own buffer. The array must
    // not be empty for this, since two empty vectors may both return null from data().
    EXPECT_NE(target->getDoubles().data(), source->getDoubles().data());
    EXPECT_TRUE(target->getCache().empty());
}

TEST_F(ObjectModelTest, ReadingAppendsToTheFieldAndWritingLeavesNoArrayOut) {
    SampleDataClass* c = SampleDataClass::getInstance();
    SmartPtr<ModelObject> data(c->allocate());
    // The input hands out its tokens in the order they were added, so ints has to be read before
    // longs.
    ScriptedObjectInput input;
    input.add(Token::array(Token::INT32_ARRAY, {7, 8, 9})).add(Token::array(Token::INT64_ARRAY, {}));
    c->getIntsAttributeDefinition()->readIntoObject(&input, nullptr, nullptr, &pindra::io::gInt32Array, data.get());
    // The field was empty before, so it now holds exactly the three items of the token.
    EXPECT_EQ(static_cast<SampleDataBase*>(data.get())->getInts(), (std::vector<int32_t>{7, 8, 9}));
    c->getLongsAttributeDefinition()->readIntoObject(&input, nullptr, nullptr, &pindra::io::gInt64Array, data.get());
    EXPECT_TRUE(static_cast<SampleDataBase*>(data.get())->getLongs().empty());
    // An empty array uses up its token like a full one, so nothing is left over.
    EXPECT_EQ(input.remaining(), 0u);

    // Leaving out the properties at their default still writes every array, empty ones too.
    pindra::test::RecordingObjectOutput output;
    // data still holds the three ints read above, hence "int32[] 3 items" among arrays of 0 items.
    // The whole sequence of calls is compared, so the order of properties matters too, and the
    // cache array must not appear.
    data->write(&output, pindra::core::WriteOptions::NO_DEFAULT_VALUES);
    EXPECT_EQ(output.calls, (std::vector<std::string>{
                                "objectBegin 1020 test_objects.sample_data", "propertyBegin flags 4860",
                                "bool[] 0 items", "propertyEnd", "propertyBegin bytes 4861", "byte[] 0 items",
                                "propertyEnd", "propertyBegin shorts 4862", "int16[] 0 items", "propertyEnd",
                                "propertyBegin ints 4863", "int32[] 3 items", "propertyEnd", "propertyBegin longs 4864",
                                "int64[] 0 items", "propertyEnd", "propertyBegin floats 4865", "float[] 0 items",
                                "propertyEnd", "propertyBegin doubles 4866", "double[] 0 items", "propertyEnd",
                                "propertyBegin names 4867", "string[] 0 items", "propertyEnd", "objectEnd"}));
}

// Sets ints through doSetInt32ArrayValue on its holder, which gets through to the field. The next
// test shows that setting the same attribute through its definition is refused.
TEST_F(ObjectModelTest, AChangeFromThePeerReachesTheStorageHook) {
    SmartPtr<ModelObject> data(SampleDataClass::getInstance()->allocate());
    SmartPtr<pindra::core::Attribute> ints = data->getAttribute(String("ints"));
    static_cast<pindra::core::Int32ArrayAttribute*>(ints.get())->doSetInt32ArrayValue({4, 5});
    EXPECT_EQ(static_cast<SampleDataBase*>(data.get())->getInts(), (std::vector<int32_t>{4, 5}));
}

// EXPECT_DEATH runs its statement in a child process and matches the text against what that
// process writes to stderr, so the test goes on after each refusal and data here is unchanged.
TEST_F(ObjectModelTest, AnArrayCannotBeChangedWhereTheGeneratedClassAllowsNoChange) {
    SmartPtr<ModelObject> data(SampleDataClass::getInstance()->allocate());
    SmartPtr<pindra::core::Attribute> longs = data->getAttribute(String("longs"));
    // The box has the element type that longs expects, so the refusal is about changing the
    // attribute and not about a value of the wrong type.
    SmartPtr<base::core::Vector<int64_t>> box(new base::core::Vector<int64_t>(std::vector<int64_t>{1}));
    // longs refuses both routes, the general setValue here and the typed doSetInt64ArrayValue
    // after it, with the same message.
    EXPECT_DEATH(longs->setValue(box.get()), "Illegal state: The value of the longs attribute cannot be changed");
    EXPECT_DEATH(static_cast<pindra::core::Int64ArrayAttribute*>(longs.get())->doSetInt64ArrayValue({1}),
                 "Illegal state: The value of the longs attribute cannot be changed");
    // For ints the refusal comes from the setter on the definition, although its holder accepted a
    // change in the test before.
    EXPECT_DEATH(SampleDataClass::getInstance()->getIntsAttributeDefinition()->setInt32ArrayValue(data.get(), {1}),
                 "Illegal state: The value of the ints attribute cannot be changed");
}

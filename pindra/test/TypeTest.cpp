/*
 * Pins down how the core type objects name themselves, compare for sameness and order themselves
 * as sub and super types. The built-in types are shared singletons, so most expectations compare
 * plain pointers and the helpers below just hand those out. Value types and function types can
 * also be built on demand, and those tests hold them in smart pointers while they are compared.
 * The last test runs on a fixture, because class types take their order from the inheritance of
 * model classes.
 */
#include "pindra/core/BoolArrayType.h"
#include "pindra/core/BoolType.h"
#include "pindra/core/ByteArrayType.h"
#include "pindra/core/ClassType.h"
#include "pindra/core/DoubleArrayType.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/FloatArrayType.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/FunctionType.h"
#include "pindra/core/Int16ArrayType.h"
#include "pindra/core/Int32ArrayType.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/Int64ArrayType.h"
#include "pindra/core/Int64Type.h"
#include "pindra/core/ModelPathType.h"
#include "pindra/core/StringArrayType.h"
#include "pindra/core/StringType.h"
#include "pindra/core/UUIDType.h"
#include "pindra/core/ValueType.h"
#include "pindra/core/VoidType.h"
#include "pindra/test/TestModelFixture.h"

#include <gtest/gtest.h>

using base::core::SmartPtr;
using namespace pindra::core;

namespace {

// Returning the base pointer gives these helpers one common type, which braced lists such as
// {int64(), float32(), float64()} need for their element type to be deduced.
Type* int32() {
    return Int32Type::getInstance();
}
Type* int64() {
    return Int64Type::getInstance();
}
// Named by width here, but the type calls itself "float"; likewise float64() hands out the type
// named "double".
Type* float32() {
    return FloatType::getInstance();
}
Type* float64() {
    return DoubleType::getInstance();
}

// Wraps each raw parameter type in a SmartPtr through the vector's range constructor. The caller
// holds the new type through the returned pointer; a temporary passed on with .get() lives until
// the end of the full expression, long enough for one comparison.
SmartPtr<FunctionType> function(std::vector<Type*> parameters, Type* result) {
    std::vector<SmartPtr<Type>> types(parameters.begin(), parameters.end());
    return SmartPtr<FunctionType>(new FunctionType(types, result));
}

} // namespace

TEST(Type, SingletonsNameThemselves) {
    struct Case {
        Type* type;
        Type* instance;
        char const* name;
        bool concrete;
    } const cases[] = {
        {VoidType::getInstance(), VoidType::INSTANCE.get(), "void", false},
        {BoolType::getInstance(), BoolType::INSTANCE.get(), "bool", true},
        {Int32Type::getInstance(), Int32Type::INSTANCE.get(), "int32", true},
        {Int64Type::getInstance(), Int64Type::INSTANCE.get(), "int64", true},
        {FloatType::getInstance(), FloatType::INSTANCE.get(), "float", true},
        {DoubleType::getInstance(), DoubleType::INSTANCE.get(), "double", true},
        {StringType::getInstance(), StringType::INSTANCE.get(), "string", true},
        {UUIDType::getInstance(), UUIDType::INSTANCE.get(), "UUID", true},
        {ModelPathType::getInstance(), ModelPathType::INSTANCE.get(), "model_path", true},
        {ByteArrayType::getInstance(), ByteArrayType::INSTANCE.get(), "byte[]", true},
        {BoolArrayType::getInstance(), BoolArrayType::INSTANCE.get(), "bool[]", true},
        {Int16ArrayType::getInstance(), Int16ArrayType::INSTANCE.get(), "int16[]", true},
        {Int32ArrayType::getInstance(), Int32ArrayType::INSTANCE.get(), "int32[]", true},
        {Int64ArrayType::getInstance(), Int64ArrayType::INSTANCE.get(), "int64[]", true},
        {FloatArrayType::getInstance(), FloatArrayType::INSTANCE.get(), "float[]", true},
        {DoubleArrayType::getInstance(), DoubleArrayType::INSTANCE.get(), "double[]", true},
        {StringArrayType::getInstance(), StringArrayType::INSTANCE.get(), "string[]", true},
    };
    for (Case const& c : cases) {
        // Adds the type's name to a failure message, since every row fails on the same source
        // lines.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, c.instance);
        EXPECT_EQ(text(c.type->asString()), c.name);
        EXPECT_EQ(c.type->isConcrete(), c.concrete);
        EXPECT_TRUE(c.type->hasBuiltinStringAttribute());
        // With null for both arguments, a built-in type still answers with itself.
        EXPECT_EQ(c.type->check(nullptr, nullptr), c.type);
        // Compares each type with the whole table, itself included: 17 rows give 289 pairs, and
        // only the 17 on the diagonal may be the same.
        for (Case const& other : cases)
            EXPECT_EQ(c.type->isSameTypeAs(other.type), c.type == other.type);
        // Null is a permitted argument to both order queries and is related to nothing.
        EXPECT_FALSE(c.type->isSubTypeOf(nullptr));
        EXPECT_FALSE(c.type->isSuperTypeOf(nullptr));
    }
    EXPECT_EQ(text(Int32Type::NAME), "int32");
}

// Each row reads "type <: other". A type is a subtype of itself, int32 widens to int64, float and
// double, and float widens to double, but int64 widens to neither floating type. Arrays don't
// follow their items: int32[] is no subtype of int64[] although int32 is one of int64.
TEST(Type, OnlyInt32AndFloatWiden) {
    struct Case {
        Type* type;
        Type* other;
        bool subType;
    } const cases[] = {
        {int32(), int32(), true},     {int32(), int64(), true},    {int32(), float32(), true},
        {int32(), float64(), true},   {float32(), float64(), true}, {int64(), float32(), false},
        {int64(), float64(), false},  {float64(), float32(), false}, {int64(), int32(), false},
        {float64(), int32(), false},  {float64(), float64(), true}, {BoolType::getInstance(), int32(), false},
        {Int32ArrayType::getInstance(), Int64ArrayType::getInstance(), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(text(c.type->asString()) + " <: " + text(c.other->asString()));
        EXPECT_EQ(c.type->isSubTypeOf(c.other), c.subType);
        // Asks the same row from the other side, so the two queries must agree: int32 <: int64
        // also requires int64 to be a super type of int32.
        EXPECT_EQ(c.other->isSuperTypeOf(c.type), c.subType);
    }
    // int32 is a super type of none of them.
    for (Type* wider : {int64(), float32(), float64()})
        EXPECT_FALSE(int32()->isSuperTypeOf(wider));
}

// Items narrower than 32 bits have no type of their own here: byte[] and int16[] both report
// int32.
TEST(Type, ArrayItemTypes) {
    EXPECT_EQ(ByteArrayType::getInstance()->getItemType(), int32());
    EXPECT_EQ(Int16ArrayType::getInstance()->getItemType(), int32());
    EXPECT_EQ(Int64ArrayType::getInstance()->getItemType(), int64());
    EXPECT_EQ(BoolArrayType::getInstance()->getItemType(), BoolType::getInstance());
    EXPECT_EQ(StringArrayType::getInstance()->getItemType(), StringType::getInstance());
    EXPECT_EQ(FloatArrayType::getInstance()->getItemType(), float32());
    EXPECT_EQ(DoubleArrayType::getInstance()->getItemType(), float64());
}

TEST(ValueType, SharedValueTypesAreMadeOnceAndInvariant) {
    ValueType* int32Value = ValueType::getInt32ValueType();
    EXPECT_EQ(ValueType::getInt32ValueType(), int32Value);
    EXPECT_EQ(int32Value->getType(), int32());
    EXPECT_EQ(text(int32Value->asString()), "value<int32>");
    EXPECT_EQ(text(ValueType::getStringArrayValueType()->asString()), "value<string[]>");
    EXPECT_EQ(ValueType::getModelPathValueType()->getType(), ModelPathType::getInstance());
    ValueType* doubleValue = ValueType::getDoubleValueType();
    // The wrapped types would widen, int32 to double, but the wrappers are unrelated in either
    // direction.
    EXPECT_FALSE(int32Value->isSubTypeOf(doubleValue));
    EXPECT_FALSE(int32Value->isSuperTypeOf(doubleValue));
    EXPECT_FALSE(int32Value->isSameTypeAs(int32()));
    // A second object around the same wrapped type is a different pointer yet the same type, so
    // value types must not be told apart by address.
    SmartPtr<ValueType> another(new ValueType(int32()));
    EXPECT_TRUE(another->isSameTypeAs(int32Value));
    EXPECT_TRUE(another->isSubTypeOf(int32Value));
    EXPECT_TRUE(another->isConcrete());
}

// A function may stand in for another if it accepts at least as much and returns no more. Double
// to int32 fits where int32 to double is expected: the int32 argument widens to double, and the
// int32 result widens to double. The reverse fails on both counts.
TEST(FunctionType, ContravariantParametersCovariantResult) {
    auto doubleToInt32 = function({float64()}, int32());
    auto int32ToDouble = function({int32()}, float64());
    EXPECT_TRUE(doubleToInt32->isSubTypeOf(int32ToDouble.get()));
    EXPECT_FALSE(int32ToDouble->isSubTypeOf(doubleToInt32.get()));
    // A differing parameter count rules out the relation, even with matching results.
    EXPECT_FALSE(doubleToInt32->isSubTypeOf(function({float64(), float64()}, int32()).get()));
    EXPECT_FALSE(doubleToInt32->isSubTypeOf(float64()));
    // Sameness needs the identical parameter type objects.
    EXPECT_TRUE(doubleToInt32->isSameTypeAs(function({float64()}, int32()).get()));
    EXPECT_FALSE(doubleToInt32->isSameTypeAs(int32ToDouble.get()));
    EXPECT_EQ(text(function({int32(), float64()}, VoidType::getInstance())->asString()), "(int32double) => void");
    EXPECT_EQ(text(function({}, int32())->asString()), "() => int32");
}

// Order follows the class chain: the audio track class is below the track class and, further up,
// below core.object. The reverse direction and a comparison with a built-in type both fail.
TEST_F(TestModelTest, ClassTypesFollowInheritance) {
    Type* track = trackClass()->getType();
    Type* audio = testmodel::AudioTrackClass::getInstance()->getType();
    Type* object = core()->getObjectClassDefinition()->getType();
    EXPECT_TRUE(audio->isSubTypeOf(track));
    EXPECT_TRUE(audio->isSubTypeOf(object));
    EXPECT_FALSE(track->isSubTypeOf(audio));
    EXPECT_TRUE(track->isSuperTypeOf(audio));
    EXPECT_FALSE(track->isSubTypeOf(int32()));
    EXPECT_TRUE(track->isSameTypeAs(track));
    EXPECT_FALSE(track->isSameTypeAs(audio));
    // Here class types differ from the built-in ones tabled in the first test, which all report
    // true.
    EXPECT_FALSE(track->hasBuiltinStringAttribute());
    EXPECT_FALSE(object->isConcrete());
    EXPECT_EQ(text(object->asString()), "core.object");
    // Checked against a real model this time, the class type still returns itself.
    EXPECT_EQ(track->check(model.get(), nullptr), track);
}

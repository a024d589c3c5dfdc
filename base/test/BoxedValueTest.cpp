#include "base/core/BoxedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace base::core;

namespace {

std::string textOf(Object const& object) {
    return object.asString().getStdString();
}

} // namespace

TEST(BoolObjectTest, getReturnsTheTwoSharedObjects) {
    EXPECT_EQ(BoolObject::get(true), BoolObject::get(true));
    EXPECT_EQ(BoolObject::get(true), BoolObject::VALUE_TRUE);
    EXPECT_EQ(BoolObject::get(false), BoolObject::VALUE_FALSE);
    EXPECT_NE(BoolObject::VALUE_TRUE, BoolObject::VALUE_FALSE);
    EXPECT_TRUE(BoolObject::VALUE_TRUE->getValue());
    EXPECT_FALSE(BoolObject::VALUE_FALSE->getValue());
    EXPECT_EQ(textOf(*BoolObject::get(true)), "true");
    EXPECT_EQ(textOf(*BoolObject::get(false)), "false");
}

// Holders come and go; the shared objects keep the reference of their static pointer.
TEST(BoolObjectTest, sharedObjectsSurviveTheirHolders) {
    int32_t before = BoolObject::VALUE_TRUE->getRefCount();
    EXPECT_GE(before, 1);
    {
        SmartPtr<Object> holder(BoolObject::get(true));
        SmartPtr<BoolObject> other(BoolObject::VALUE_TRUE);
        EXPECT_EQ(BoolObject::VALUE_TRUE->getRefCount(), before + 2);
    }
    EXPECT_EQ(BoolObject::VALUE_TRUE->getRefCount(), before);
    EXPECT_TRUE(BoolObject::get(true)->getValue());

    SmartPtr<BoolObject> own(new BoolObject(false));
    EXPECT_EQ(own->getRefCount(), 1);
    EXPECT_EQ(textOf(*own), "false");
}

TEST(IntegerTest, gettersUseTheOrdinaryConversions) {
    struct Case {
        SmartPtr<Integer> box;
        int64_t int64;
        int32_t int32;
        int16_t int16;
        int8_t int8;
        double asDouble;
    };
    Case const cases[] = {
        {new Int32(300), 300, 300, 300, 44, 300.0},
        {new Int32(-1), -1, -1, -1, -1, -1.0},
        {new Int32(INT32_MIN), INT32_MIN, INT32_MIN, 0, 0, -2147483648.0},
        {new Int64(int64_t(1) << 40), int64_t(1) << 40, 0, 0, 0, 1099511627776.0},
        {new Int64(0x1234567887654321), 0x1234567887654321, static_cast<int32_t>(0x87654321), 0x4321, 0x21,
         1311768467139281697.0},
        {new Int8(-128), -128, -128, -128, -128, -128.0},
        {new Int16(-2), -2, -2, -2, -2, -2.0},
        {new Int16(0x1280), 0x1280, 0x1280, 0x1280, -128, 4736.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(textOf(*c.box));
        EXPECT_EQ(c.box->getInt64Value(), c.int64);
        EXPECT_EQ(c.box->getInt32Value(), c.int32);
        EXPECT_EQ(c.box->getInt16Value(), c.int16);
        EXPECT_EQ(c.box->getInt8Value(), c.int8);
        EXPECT_EQ(c.box->getDoubleValue(), c.asDouble);
        EXPECT_EQ(c.box->getFloatValue(), static_cast<float>(c.asDouble));
    }
    // 2^53 + 1 has no double; the nearest is 2^53.
    EXPECT_EQ(Int64((int64_t(1) << 53) + 1).getDoubleValue(), 9007199254740992.0);
    EXPECT_EQ(Int32(16777217).getFloatValue(), 16777216.0f);
}

TEST(RealTest, gettersUseTheOrdinaryConversions) {
    EXPECT_EQ(Float(0.1f).getFloatValue(), 0.1f);
    EXPECT_EQ(Float(0.1f).getDoubleValue(), static_cast<double>(0.1f));
    EXPECT_EQ(Double(0.1).getDoubleValue(), 0.1);
    EXPECT_EQ(Double(0.1).getFloatValue(), 0.1f);
    EXPECT_EQ(Double(1e300).getFloatValue(), std::numeric_limits<float>::infinity());
}

TEST(NumberTest, negateMakesANewObjectOfTheSameClass) {
    SmartPtr<Number> int8 = Int8(-128).negate();
    ASSERT_NE(dynamic_cast<Int8*>(int8.get()), nullptr);
    EXPECT_EQ(static_cast<Int8*>(int8.get())->getInt8Value(), -128);
    EXPECT_EQ(int8->getRefCount(), 1);

    SmartPtr<Number> int16 = Int16(INT16_MIN).negate();
    ASSERT_NE(dynamic_cast<Int16*>(int16.get()), nullptr);
    EXPECT_EQ(static_cast<Int16*>(int16.get())->getInt16Value(), INT16_MIN);

    SmartPtr<Number> int32 = Int32(INT32_MIN).negate();
    ASSERT_NE(dynamic_cast<Int32*>(int32.get()), nullptr);
    EXPECT_EQ(static_cast<Int32*>(int32.get())->getInt32Value(), INT32_MIN);
    EXPECT_EQ(textOf(*Int32(7).negate()), "-7");

    SmartPtr<Number> int64 = Int64(INT64_MIN).negate();
    ASSERT_NE(dynamic_cast<Int64*>(int64.get()), nullptr);
    EXPECT_EQ(static_cast<Int64*>(int64.get())->getInt64Value(), INT64_MIN);
    EXPECT_EQ(textOf(*Int64(-5000000000).negate()), "5000000000");

    SmartPtr<Number> zero = Float(0.0f).negate();
    ASSERT_NE(dynamic_cast<Float*>(zero.get()), nullptr);
    EXPECT_TRUE(std::signbit(zero->getFloatValue()));
    EXPECT_EQ(zero->getFloatValue(), 0.0f);
    EXPECT_EQ(Float(1.5f).negate()->getFloatValue(), -1.5f);

    SmartPtr<Number> nan = Double(std::numeric_limits<double>::quiet_NaN()).negate();
    ASSERT_NE(dynamic_cast<Double*>(nan.get()), nullptr);
    EXPECT_TRUE(std::isnan(nan->getDoubleValue()));
    EXPECT_TRUE(std::signbit(nan->getDoubleValue()));
    EXPECT_FALSE(std::signbit(Double(-0.0).negate()->getDoubleValue()));
}

TEST(PrimitiveValueTest, textForms) {
    struct Case {
        SmartPtr<PrimitiveValue> box;
        char const* text;
    };
    Case const cases[] = {
        {new Int8(-128), "-128"},
        {new Int16(32767), "32767"},
        {new Int32(INT32_MIN), "-2147483648"},
        {new Int64(INT64_MIN), "-9223372036854775808"},
        {new Int64(int64_t(1) << 40), "1099511627776"},
        {new Double(2), "2.0"},
        {new Double(-0.5), "-0.5"},
        {new Double(1e20), "1e+20.0"},
        {new Double(123456789), "1.23457e+08"},
        {new Float(0.1f), "0.1"},
        {new Float(3), "3.0"},
        {new BoolObject(true), "true"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(textOf(*c.box), c.text);
}

// Boxed values: immutable reference-counted objects holding one boolean or number, so that a value of
// any primitive type can travel as an Object (attribute defaults and bounds, operation arguments and
// results, expression literals). Immutable, so freely shared between threads.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstdint>
#include <type_traits>

namespace base::core {

class PrimitiveValue : public Object {
protected:
    PrimitiveValue() noexcept = default;
};

class BoolObject : public PrimitiveValue {
public:
    // The two shared instances. Each holds one reference that is never given back, so they outlive
    // every static holder, whatever the order of destruction at exit.
    static BoolObject* const VALUE_TRUE;
    static BoolObject* const VALUE_FALSE;

    explicit BoolObject(bool value) noexcept : mValue(value) {}

    // One of the shared instances; never allocates.
    static BoolObject* get(bool value) noexcept;

    bool getValue() const noexcept { return mValue; }
    String asString() const override;

private:
    bool const mValue;
};

class Number : public PrimitiveValue {
public:
    virtual double getDoubleValue() const = 0;
    virtual float getFloatValue() const = 0;
    // A new object of the same class holding the negated value.
    virtual SmartPtr<Number> negate() const = 0;

protected:
    Number() noexcept = default;
};

// Narrower getters keep the low bits, wider ones sign-extend.
class Integer : public Number {
public:
    virtual int64_t getInt64Value() const = 0;
    virtual int32_t getInt32Value() const = 0;
    virtual int16_t getInt16Value() const = 0;
    virtual int8_t getInt8Value() const = 0;

protected:
    Integer() noexcept = default;
};

class Real : public Number {
protected:
    Real() noexcept = default;
};

// The integer boxes differ only in their value type and text form.
template <typename T>
class IntegerValue : public Integer {
public:
    double getDoubleValue() const override { return static_cast<double>(mValue); }
    float getFloatValue() const override { return static_cast<float>(mValue); }
    int64_t getInt64Value() const override { return static_cast<int64_t>(mValue); }
    int32_t getInt32Value() const override { return static_cast<int32_t>(mValue); }
    int16_t getInt16Value() const override { return static_cast<int16_t>(mValue); }
    int8_t getInt8Value() const override { return static_cast<int8_t>(mValue); }

protected:
    explicit IntegerValue(T value) noexcept : mValue(value) {}
    // Two's complement: the most negative value stays itself.
    T negated() const noexcept {
        using Unsigned = std::make_unsigned_t<T>;
        return static_cast<T>(static_cast<Unsigned>(Unsigned(0) - static_cast<Unsigned>(mValue)));
    }

    T const mValue;
};

class Int8 : public IntegerValue<int8_t> {
public:
    explicit Int8(int8_t value) noexcept : IntegerValue(value) {}
    SmartPtr<Number> negate() const override;
    String asString() const override;
};

class Int16 : public IntegerValue<int16_t> {
public:
    explicit Int16(int16_t value) noexcept : IntegerValue(value) {}
    SmartPtr<Number> negate() const override;
    String asString() const override;
};

class Int32 : public IntegerValue<int32_t> {
public:
    explicit Int32(int32_t value) noexcept : IntegerValue(value) {}
    SmartPtr<Number> negate() const override;
    String asString() const override;
};

class Int64 : public IntegerValue<int64_t> {
public:
    explicit Int64(int64_t value) noexcept : IntegerValue(value) {}
    SmartPtr<Number> negate() const override;
    String asString() const override;
};

class Float : public Real {
public:
    explicit Float(float value) noexcept : mValue(value) {}
    double getDoubleValue() const override { return static_cast<double>(mValue); }
    float getFloatValue() const override { return mValue; }
    // Flips the sign bit, also of zero and NaN.
    SmartPtr<Number> negate() const override;
    String asString() const override;

private:
    float const mValue;
};

class Double : public Real {
public:
    explicit Double(double value) noexcept : mValue(value) {}
    double getDoubleValue() const override { return mValue; }
    float getFloatValue() const override { return static_cast<float>(mValue); }
    SmartPtr<Number> negate() const override;
    String asString() const override;

private:
    double const mValue;
};

} // namespace base::core

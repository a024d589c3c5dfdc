#pragma once

#include "base/core/BoxedValues.h"
#include "pindra/core/AttributeDefinition.h"

namespace pindra::core {

// A number attribute with an optional default, minimum and maximum; a null box means none. The
// bounds are inclusive and checked only while reading.
class NumericAttributeDefinition : public AttributeDefinition {
public:
    NumericAttributeDefinition(base::core::String const& name, int32_t id, bool transient,
                               base::core::Number* defaultValue, base::core::Number* minValue,
                               base::core::Number* maxValue)
        : AttributeDefinition(name, id, transient), mDefaultValue(defaultValue), mMinValue(minValue),
          mMaxValue(maxValue) {}

    bool hasADefaultValue() const override { return mDefaultValue != nullptr; }

    // The stored boxes, without a new reference; null when absent.
    virtual base::core::Number* getDefaultValue() const { return mDefaultValue.get(); }
    virtual base::core::Number* getMinValue() const { return mMinValue.get(); }
    virtual base::core::Number* getMaxValue() const { return mMaxValue.get(); }

protected:
    // A box of any numeric kind as an integer: integers by their own getter, reals truncated toward
    // zero and clamped to the range, NaN as 0 (the peer's conversion of a real to an integer).
    static int32_t toInt32(base::core::Number const* number);
    static int64_t toInt64(base::core::Number const* number);

private:
    base::core::SmartPtr<base::core::Number> const mDefaultValue;
    base::core::SmartPtr<base::core::Number> const mMinValue;
    base::core::SmartPtr<base::core::Number> const mMaxValue;
};

} // namespace pindra::core

#include "pindra/core/ValueOutOfRangeException.h"

#include "base/core/StringBuilder.h"
#include "pindra/core/NumericAttributeDefinition.h"

namespace pindra::core {

namespace {

base::core::String outOfRangeMessage(NumericAttributeDefinition const* definition, base::core::Number const* value,
                                     base::core::String const& attribute) {
    base::core::StringBuilder text("Invalid value ");
    text + value + attribute + ":\nExpected a value in the range ";
    if (base::core::Number const* minValue = definition->getMinValue())
        text + minValue;
    else
        text + "no minimum";
    text + "...";
    if (base::core::Number const* maxValue = definition->getMaxValue())
        text + maxValue;
    else
        text + "no maximum";
    text + ".";
    return base::core::String(text);
}

} // namespace

ValueOutOfRangeException::ValueOutOfRangeException(NumericAttributeDefinition const* definition,
                                                   base::core::Number* value)
    : PropertyException(definition, outOfRangeMessage(definition, value, describeAttribute(definition)), nullptr),
      mValue(value) {}

ValueOutOfRangeException::ValueOutOfRangeException(ValueOutOfRangeException const& other) = default;

ValueOutOfRangeException::~ValueOutOfRangeException() = default;

base::core::Number* ValueOutOfRangeException::getValue() const {
    return mValue.get();
}

} // namespace pindra::core

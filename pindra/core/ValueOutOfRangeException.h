#pragma once

#include "base/core/BoxedValues.h"
#include "pindra/core/PropertyException.h"

namespace pindra::core {

class NumericAttributeDefinition;

class ValueOutOfRangeException : public PropertyException {
public:
    // "Invalid value <value> for attribute <name> in class <class>:\nExpected a value in the range
    // <min>...<max>." with "no minimum" / "no maximum" for a missing bound. Takes a reference on the value.
    ValueOutOfRangeException(NumericAttributeDefinition const* definition, base::core::Number* value);
    ValueOutOfRangeException(ValueOutOfRangeException const& other);
    ~ValueOutOfRangeException() override;
    QUENDA_EXCEPTION_CLONE(ValueOutOfRangeException)

    virtual base::core::Number* getValue() const;

private:
    base::core::SmartPtr<base::core::Number> mValue;
};

} // namespace pindra::core

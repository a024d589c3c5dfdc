#pragma once

#include "pindra/core/PropertyException.h"

namespace pindra::core {

class StringAttributeDefinition;

class StringTooLongException : public PropertyException {
public:
    // "Invalid string value \"<value>\" for attribute <name> in class <class>:\nExpected a string with a maximum of <n> characters".
    StringTooLongException(StringAttributeDefinition const* definition, base::core::String const& value);
    QUENDA_EXCEPTION_CLONE(StringTooLongException)

    virtual base::core::String getValue() const { return mValue; }

private:
    base::core::String mValue;
};

} // namespace pindra::core

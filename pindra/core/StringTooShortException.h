#pragma once

#include "pindra/core/PropertyException.h"

namespace pindra::core {

class StringAttributeDefinition;

class StringTooShortException : public PropertyException {
public:
    // "Invalid string value \"<value>\" for attribute <name> in class <class>:\nExpected a string with at least <n> characters".
    StringTooShortException(StringAttributeDefinition const* definition, base::core::String const& value);
    QUENDA_EXCEPTION_CLONE(StringTooShortException)

    virtual base::core::String getValue() const { return mValue; }

private:
    base::core::String mValue;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/PropertyException.h"

namespace pindra::core {

class EnumAttributeDefinition;

// An enumeration attribute read a number that names no value of its enumeration.
class UnknownEnumValueException : public PropertyException {
public:
    // "Unknown enum value".
    UnknownEnumValueException(EnumAttributeDefinition const* definition, int32_t id);
    QUENDA_EXCEPTION_CLONE(UnknownEnumValueException)

    // The number that matched no value.
    virtual int32_t getId() const { return mId; }

private:
    int32_t mId;
};

} // namespace pindra::core

#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::core {

class PropertyDefinition;

// A value read for one property broke a rule of its definition. The messages name the property and
// the full name of its class, so that a person can find the offending data.
class PropertyException : public pindra::io::SerializationException {
public:
    // Takes a reference on the definition.
    PropertyException(PropertyDefinition const* definition, base::core::String const& message,
                      base::core::Exception const* cause);
    PropertyException(PropertyException const& other);
    ~PropertyException() override;
    QUENDA_EXCEPTION_CLONE(PropertyException)

    virtual PropertyDefinition* getPropertyDefinition() const;

protected:
    // " for attribute <name> in class <full class name>".
    static base::core::String describeAttribute(PropertyDefinition const* definition);

private:
    base::core::SmartPtr<PropertyDefinition> mDefinition;
};

} // namespace pindra::core

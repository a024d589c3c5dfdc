#pragma once

#include "pindra/io/SerializationException.h"

namespace pindra::core {

class PropertyDefinition;

// An input lacked a required property that the read options would have read.
class MissingPropertyException : public pindra::io::SerializationException {
public:
    // "Required property <name> in class <class> not found.". Takes a reference on the definition.
    explicit MissingPropertyException(PropertyDefinition const* definition);
    MissingPropertyException(MissingPropertyException const& other);
    ~MissingPropertyException() override;
    QUENDA_EXCEPTION_CLONE(MissingPropertyException)

    // The one definition given to the constructor.
    virtual PropertyDefinition* getMissingProperties() const;

private:
    base::core::SmartPtr<PropertyDefinition> mDefinition;
};

} // namespace pindra::core

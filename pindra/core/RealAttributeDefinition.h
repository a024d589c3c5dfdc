/*
 * Narrows a numeric attribute definition to Real: the default and both bounds must be Real
 * objects, which go to the base class unchanged.
 */
#pragma once

#include "pindra/core/NumericAttributeDefinition.h"

namespace pindra::core {

class RealAttributeDefinition : public NumericAttributeDefinition {
public:
    RealAttributeDefinition(base::core::String const& name, int32_t id, bool transient, base::core::Real* defaultValue,
                            base::core::Real* minValue, base::core::Real* maxValue)
        : NumericAttributeDefinition(name, id, transient, defaultValue, minValue, maxValue) {}
};

} // namespace pindra::core

#pragma once

#include "pindra/core/NumericAttributeDefinition.h"

namespace pindra::core {

class IntegerAttributeDefinition : public NumericAttributeDefinition {
public:
    IntegerAttributeDefinition(base::core::String const& name, int32_t id, bool transient,
                               base::core::Integer* defaultValue, base::core::Integer* minValue,
                               base::core::Integer* maxValue)
        : NumericAttributeDefinition(name, id, transient, defaultValue, minValue, maxValue) {}
};

} // namespace pindra::core

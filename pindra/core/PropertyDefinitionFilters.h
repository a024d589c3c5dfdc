/*
 * Names ready-made filters that see the definition alone, so no object's values can affect them.
 */
#pragma once

#include "pindra/core/ClassDefinition.h"

namespace pindra::core {

// Filters for ClassDefinition::getPropertyDefinitions.
class PropertyDefinitionFilters {
public:
    static PropertyDefinitionFilter const ALL_PROPERTIES;
    static PropertyDefinitionFilter const NON_TRANSIENT_PROPERTIES;
};

} // namespace pindra::core

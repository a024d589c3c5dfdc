/*
 * Supplies two stateless predicates over a property definition: one accepts everything, the other
 * rejects transient properties. The public constants point at these file-local functions.
 */
#include "pindra/core/PropertyDefinitionFilters.h"

#include "pindra/core/PropertyDefinition.h"

namespace pindra::core {

namespace {

bool allProperties(PropertyDefinition const*) {
    return true;
}

bool nonTransientProperties(PropertyDefinition const* property) {
    return !property->isTransient();
}

} // namespace

PropertyDefinitionFilter const PropertyDefinitionFilters::ALL_PROPERTIES = &allProperties;
PropertyDefinitionFilter const PropertyDefinitionFilters::NON_TRANSIENT_PROPERTIES = &nonTransientProperties;

} // namespace pindra::core

/*
 * Supplies the predicates that decide, for one object and one property, whether a writer emits it.
 * Two of them look at the definition at most; the third also compares the object's current value
 * with the default.
 */
#include "pindra/core/PropertyFilters.h"

#include "pindra/core/PropertyDefinition.h"

namespace pindra::core {

namespace {

bool allProperties(ModelObject const*, PropertyDefinition const*) {
    return true;
}

bool nonTransientProperties(ModelObject const*, PropertyDefinition const* definition) {
    return !definition->isTransient();
}

bool nonTransientPropertiesNotAtDefaultValue(ModelObject const* object, PropertyDefinition const* definition) {
    if (definition->isTransient())
        return false;
    // isAtDefaultValue may require that a default exists, so this test must come first. With a
    // default of 5, a value of 5 is left out and 7 is written.
    if (definition->hasADefaultValue())
        return !definition->isAtDefaultValue(object);
    return true;
}

} // namespace

PropertyFilter const PropertyFilters::ALL_PROPERTIES = allProperties;
PropertyFilter const PropertyFilters::NON_TRANSIENT_PROPERTIES = nonTransientProperties;
PropertyFilter const PropertyFilters::NON_TRANSIENT_PROPERTIES_NOT_AT_DEFAULT_VALUE =
    nonTransientPropertiesNotAtDefaultValue;

} // namespace pindra::core

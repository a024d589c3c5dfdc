#pragma once

namespace pindra::core {

class ModelObject;
class PropertyDefinition;

// Decides per object whether a writer emits a property.
using PropertyFilter = bool (*)(ModelObject const* object, PropertyDefinition const* definition);

// The property filters of WriteOptions.
class PropertyFilters {
public:
    static PropertyFilter const ALL_PROPERTIES;
    static PropertyFilter const NON_TRANSIENT_PROPERTIES;
    // Leaves out transient properties and those at their default; an array or a property without a
    // default is always written.
    static PropertyFilter const NON_TRANSIENT_PROPERTIES_NOT_AT_DEFAULT_VALUE;
};

} // namespace pindra::core

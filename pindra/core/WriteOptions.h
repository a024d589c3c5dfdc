// What a write emits: which properties of each object, and which objects outside the written tree are
// referred to by a text key instead of being written. Immutable; the shared instances live for the
// whole process and may be used from any thread.
#pragma once

#include "base/core/String.h"
#include "pindra/core/PropertyFilters.h"

namespace pindra::core {

class Property;

class WriteOptions : public base::core::Object {
public:
    // Transient properties left out: pairs with ReadOptions::NON_TRANSIENT_PROPERTIES.
    static WriteOptions* const DEFAULT;
    // Also leaves out properties at their default; such a stream cannot be read back in compact binary.
    static WriteOptions* const NO_DEFAULT_VALUES;
    // Pairs with ReadOptions::ALL_PROPERTIES.
    static WriteOptions* const ALL_PROPERTIES;

    WriteOptions(PropertyFilter filter, base::core::String const& displayName)
        : mFilter(filter), mDisplayName(displayName) {}

    virtual bool shouldWriteProperty(ModelObject const* object, PropertyDefinition* definition) const {
        return mFilter(object, definition);
    }
    virtual base::core::String getDisplayName() const { return mDisplayName; }
    virtual PropertyFilter getPropertyFilter() const { return mFilter; }
    virtual bool isObjectExternal(ModelObject* object, ModelObject* root) const;
    // Fatal here: a subclass that answers isObjectExternal with true must supply the key.
    virtual base::core::String getExternalReference(ModelObject* object, ModelObject* root) const;

    // For the property's owning object and its definition.
    bool shouldWriteProperty(Property* property) const;

private:
    PropertyFilter const mFilter;
    base::core::String const mDisplayName;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/Property.h"

namespace pindra::core {

// The holder of an attribute: every read and change goes to the definition with the parent.
class Attribute : public Property {
public:
    explicit Attribute(ModelObject const* parent) noexcept : Property(parent) {}

    AttributeDefinition* getDefinition() const override = 0;
    // "<class>[value=<value>]".
    base::core::String asString() const override;

    // Another holder of the same definition object and the same parent.
    virtual bool equals(base::core::Object const* other) const;
    // Attributes cannot be observed: both stop the process.
    virtual void addListener(pindra::values::ValueChangedListener* listener) const {
        getDefinition()->addListener(getParent(), listener);
    }
    // A new box (for booleans a shared one, for enumerations the stored value), for the caller's smart pointer.
    virtual base::core::Object* getValue() const { return getDefinition()->getValue(getParent()); }
    virtual bool isObservable() const { return getDefinition()->isObservable(); }
    virtual bool isSettable() const { return getDefinition()->isSettable(); }
    virtual void removeListener(pindra::values::ValueChangedListener* listener) const {
        getDefinition()->removeListener(getParent(), listener);
    }
    // The local change.
    virtual void setValue(base::core::Object* value) const { getDefinition()->setValue(getParent(), value); }
};

} // namespace pindra::core

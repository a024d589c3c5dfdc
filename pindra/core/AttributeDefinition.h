// The description of one value-typed member of one model class.
//
// There is one definition object per attribute per class, shared by every instance; the value lives
// in a field of each object that only the generated subclass (`<Member>AttributeDefinition`, nested in
// the XClass) can reach. Three ways lead into that field and stay apart: initValue (defaults, reading,
// cloning; nothing else happens), the local setter set<Type>Value (the engine's own change, sent to
// the peer) and doSetValue (a change from the peer, which runs the object's doSet<Member> hook).
// Limits are enforced by readIntoObject alone. Definitions are immutable after start-up: any thread
// may read them; the value operations run where model changes run, on the object-manager thread.
#pragma once

#include "pindra/core/PropertyDefinition.h"

namespace pindra::values {
class ValueChangedListener;
} // namespace pindra::values

namespace pindra::core {

class AttributeDefinition : public PropertyDefinition {
public:
    AttributeDefinition(base::core::String const& name, int32_t id, bool transient)
        : PropertyDefinition(name, id, transient) {}

    // False for a transient attribute; otherwise true exactly without a default.
    bool isRequired() const override;

    // Attribute values cannot be observed: both stop the process, whatever isObservable answers.
    virtual void addListener(ModelObject* object, pindra::values::ValueChangedListener* listener) const;
    virtual void removeListener(ModelObject* object, pindra::values::ValueChangedListener* listener) const;
    virtual bool isObservable() const { return true; }
    virtual bool isSettable() const { return true; }
    // The untyped local setter; stops the process here. The scalar classes unbox and call their setter.
    virtual void setValue(ModelObject* object, base::core::Object* value) const;
    // Whether the reduction buffer may replace a pending change of this attribute by a newer one.
    virtual bool canChangesBeReduced() const { return true; }

protected:
    // "Illegal state: The value of the <name> attribute cannot be changed".
    [[noreturn]] void cannotBeChanged() const;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/PropertyDefinition.h"

namespace pindra::core {

class Ownership;

// The base of the members through which objects refer to other objects: an ownership kind, a role
// and a target class. Reading, writing, cloning and the one-to-one and one-to-many kinds build on it.
class RelationshipDefinition : public PropertyDefinition {
public:
    RelationshipDefinition(base::core::String const& name, int32_t id, Ownership* ownership,
                           base::core::String const& role, bool transient)
        : PropertyDefinition(name, id, transient), mOwnership(ownership), mRole(role) {}

    // The class definition of the target.
    virtual ClassDefinition* getToClass() const = 0;
    // One of Ownership::STRONG, SHARED, WEAK.
    virtual Ownership* getOwnership() const { return mOwnership; }
    virtual base::core::String getRole() const { return mRole; }

private:
    Ownership* const mOwnership;
    base::core::String const mRole;
};

} // namespace pindra::core

#pragma once

#include "base/core/Object.h"
#include "pindra/core/ModelObject.h"

#include <utility>

namespace pindra::protocol {

// The create sequence of every protocol object: allocate with empty fields, take the first reference,
// afterAllocation, the initialiser with the given values, afterConstruction. When a step throws, the
// reference is released (which deletes the object) and the exception passes on.
template <class T, class Owner, class... Params, class... Args>
base::core::SmartPtr<T> createModelObject(void (Owner::*init)(Params...), Args&&... args) {
    base::core::SmartPtr<T> object(new T);
    object->afterAllocation();
    (object.get()->*init)(std::forward<Args>(args)...);
    object->afterConstruction();
    return object;
}

// Stores an owned one-to-one target: the new target gets the holder's relationship as its parent, and a
// replaced one that still names that relationship is released from it, so no target keeps a parent
// pointer into an object that may go away before it.
inline void assignOwnedTarget(base::core::SmartPtr<pindra::core::ModelObject>& field, pindra::core::ModelObject* target,
                              pindra::core::Relationship* relationship) {
    if (field.get() != target) {
        if (field && field->getParentRelationship() == relationship)
            field->setParentRelationship(nullptr);
        field = target;
    }
    if (target)
        target->setParentRelationship(relationship);
}

// The destructor's half of the above: a target that outlives its holder loses the parent it had there.
inline void releaseOwnedTarget(pindra::core::ModelObject* target, pindra::core::Relationship* relationship) {
    if (target && target->getParentRelationship() == relationship)
        target->setParentRelationship(nullptr);
}

} // namespace pindra::protocol

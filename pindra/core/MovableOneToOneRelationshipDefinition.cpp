/*
 * Fixes the relationship's ownership to STRONG and supplies the fallback for releasing its object.
 * An empty relationship passes; a filled one is an illegal state, so a definition whose objects
 * are to be moved must override doReleaseObjectForMove.
 */
#include "pindra/core/MovableOneToOneRelationshipDefinition.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/Ownership.h"

namespace pindra::core {

MovableOneToOneRelationshipDefinition::MovableOneToOneRelationshipDefinition(base::core::String const& name, int32_t id,
                                                                             base::core::String const& role,
                                                                             bool transient, bool optional)
    : OneToOneRelationshipDefinition(name, id, Ownership::STRONG, role, transient, optional) {}

void MovableOneToOneRelationshipDefinition::doReleaseObjectForMove(ModelObject* owner) const {
    if (!getValue(owner))
        return;
    QUENDA_ILLEGAL_STATE(base::core::StringBuilder(getName()) + " is not settable");
}

} // namespace pindra::core

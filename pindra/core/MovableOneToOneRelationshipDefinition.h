#pragma once

#include "pindra/core/OneToOneRelationshipDefinition.h"

namespace pindra::core {

// A strong one-to-one relationship whose value can also be released for a move: it leaves the
// relationship without being deleted (the change is announced with deleted false), so that another
// owner can take it and the object manager keeps its ids.
class MovableOneToOneRelationshipDefinition : public OneToOneRelationshipDefinition {
public:
    MovableOneToOneRelationshipDefinition(base::core::String const& name, int32_t id, base::core::String const& role,
                                          bool transient, bool optional);

    // Generated: when an object is held, the owner's release marks the owner as releasing, sets the
    // relationship to null through the owner's setter and clears the mark; an empty relationship is
    // left alone. The base leaves an empty relationship alone too and stops the process
    // ("<name> is not settable") for a filled one, since only the generated storage has the mark.
    virtual void doReleaseObjectForMove(ModelObject* owner) const;
};

} // namespace pindra::core

#pragma once

#include "base/core/Object.h"

namespace pindra::core {

class Definition;

// Anything that sits at a place in a model tree and has a definition: model objects and the value
// holders of their members.
class ModelElement : public base::core::Object {
public:
    virtual bool isSameAs(ModelElement const* other) const { return other == this; }
    // For a model object its ClassDefinition, for a member value its MemberDefinition.
    virtual Definition* getDefinition() const = 0;
    virtual void checkInvariant() const {}
};

} // namespace pindra::core

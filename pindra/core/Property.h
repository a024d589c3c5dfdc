#pragma once

#include "pindra/core/Member.h"
#include "pindra/core/PropertyDefinition.h"

namespace pindra::core {

// The holder of an attribute or relationship.
class Property : public Member {
public:
    explicit Property(ModelObject const* parent) noexcept : Member(parent) {}

    PropertyDefinition* getDefinition() const override = 0;
    virtual bool isTransient() const { return getDefinition()->isTransient(); }
    virtual bool canHaveDefaultValue() const { return getDefinition()->hasADefaultValue(); }
    // Has the definition's precondition: numeric and boolean attributes need a default.
    virtual bool isAtDefaultValue() const { return getDefinition()->isAtDefaultValue(getParent()); }
    virtual Type* getType() const { return getDefinition()->getType(); }
};

} // namespace pindra::core

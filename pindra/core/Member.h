#pragma once

#include "pindra/core/MemberDefinition.h"
#include "pindra/core/ModelElement.h"

namespace pindra::core {

// The value holder of one member of one model object: it pairs the object with the member's
// definition and stores nothing itself. Holders are made on demand and never cached; the parent is
// not counted, so a holder must not outlive its object. Object-manager thread.
class Member : public ModelElement {
public:
    explicit Member(ModelObject const* parent) noexcept : mParent(const_cast<ModelObject*>(parent)) {}

    MemberDefinition* getDefinition() const override = 0;
    // The same holder, or holders of the same object whose definitions are the same member.
    bool isSameAs(ModelElement const* other) const override;

    ModelObject* getParent() const noexcept { return mParent; }
    virtual base::core::String getName() const { return getDefinition()->getName(); }

private:
    ModelObject* const mParent;
};

} // namespace pindra::core

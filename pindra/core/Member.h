#pragma once

#include "pindra/core/MemberDefinition.h"
#include "pindra/core/ModelElement.h"

namespace pindra::core {

// The value holder of one member of one model object: it pairs the object with the member's
// definition and stores nothing itself. Holders are made on demand and never cached (the relationship
// values, which objects embed, aside); the parent is not counted, so a holder must not outlive its
// object. Object-manager thread.
class Member : public ModelElement {
public:
    explicit Member(ModelObject const* parent) noexcept : mParent(const_cast<ModelObject*>(parent)) {}

    MemberDefinition* getDefinition() const override = 0;
    // The same holder, or holders of the same object whose definitions are the same member.
    bool isSameAs(ModelElement const* other) const override;
    // The model object whose member this is.
    ModelObject* getParent() const override { return mParent; }
    // The member's place under its object's path; reports "Not implemented" and gives null until the
    // path kinds exist.
    base::core::SmartPtr<ModelPath> getPath() const override;
    base::core::SmartPtr<ModelPath> getPath(ModelObject const* relativeTo) const override;
    virtual base::core::String getName() const { return getDefinition()->getName(); }

protected:
    // For values embedded in their object, which get their owner after construction.
    void setParent(ModelObject* parent) noexcept { mParent = parent; }

private:
    ModelObject* mParent;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/BoolAttributeDefinition.h"

namespace pindra::core {

class BoolAttribute : public Attribute {
public:
    BoolAttribute(ModelObject const* parent, BoolAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<BoolAttributeDefinition*>(definition)) {}

    BoolAttributeDefinition* getDefinition() const override { return mDefinition; }
    virtual bool getBoolValue() const { return mDefinition->getBoolValue(getParent()); }
    // The local change.
    virtual void setBoolValue(bool value) const { mDefinition->setBoolValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetValue(bool value) const { mDefinition->doSetValue(getParent(), value); }
    // One of the two shared boolean objects.
    base::core::Object* getValue() const override { return base::core::BoolObject::get(getBoolValue()); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    BoolAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/BoolArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of booleans (packed bits).
class BoolArrayAttribute : public Attribute {
public:
    BoolArrayAttribute(ModelObject const* parent, BoolArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<BoolArrayAttributeDefinition*>(definition)) {}

    BoolArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<bool> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<bool>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetBoolArrayValue(std::vector<bool> const& value) const {
        mDefinition->doSetBoolArrayValue(getParent(), value);
    }
    // The local change.
    void setBoolArrayValue(std::vector<bool> const& value) const { mDefinition->setBoolArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    BoolArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

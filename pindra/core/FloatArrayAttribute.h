#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/FloatArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of floats.
class FloatArrayAttribute : public Attribute {
public:
    FloatArrayAttribute(ModelObject const* parent, FloatArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<FloatArrayAttributeDefinition*>(definition)) {}

    FloatArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<float> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<float>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetFloatArrayValue(std::vector<float> const& value) const {
        mDefinition->doSetFloatArrayValue(getParent(), value);
    }
    // The local change.
    void setFloatArrayValue(std::vector<float> const& value) const { mDefinition->setFloatArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    FloatArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/DoubleArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of doubles.
class DoubleArrayAttribute : public Attribute {
public:
    DoubleArrayAttribute(ModelObject const* parent, DoubleArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<DoubleArrayAttributeDefinition*>(definition)) {}

    DoubleArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<double> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<double>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetDoubleArrayValue(std::vector<double> const& value) const {
        mDefinition->doSetDoubleArrayValue(getParent(), value);
    }
    // The local change.
    void setDoubleArrayValue(std::vector<double> const& value) const { mDefinition->setDoubleArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    DoubleArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

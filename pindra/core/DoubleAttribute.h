#pragma once

#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/NumericAttribute.h"

namespace pindra::core {

class DoubleAttribute : public NumericAttribute {
public:
    DoubleAttribute(ModelObject const* parent, DoubleAttributeDefinition const* definition)
        : NumericAttribute(parent), mDefinition(const_cast<DoubleAttributeDefinition*>(definition)) {}

    DoubleAttributeDefinition* getDefinition() const override { return mDefinition.get(); }
    virtual double getDoubleValue() const { return mDefinition->getDoubleValue(getParent()); }
    // The local change.
    virtual void setDoubleValue(double value) const { mDefinition->setDoubleValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetValue(double value) const { mDefinition->doSetValue(getParent(), value); }
    base::core::Object* getValue() const override { return new base::core::Double(getDoubleValue()); }
    // Converts any number with its own getDoubleValue.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }

private:
    base::core::SmartPtr<DoubleAttributeDefinition> const mDefinition;
};

} // namespace pindra::core

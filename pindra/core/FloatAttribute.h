#pragma once

#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/NumericAttribute.h"

namespace pindra::core {

class FloatAttribute : public NumericAttribute {
public:
    FloatAttribute(ModelObject const* parent, FloatAttributeDefinition const* definition)
        : NumericAttribute(parent), mDefinition(const_cast<FloatAttributeDefinition*>(definition)) {}

    FloatAttributeDefinition* getDefinition() const override { return mDefinition.get(); }
    virtual float getFloatValue() const { return mDefinition->getFloatValue(getParent()); }
    // The local change.
    virtual void setFloatValue(float value) const { mDefinition->setFloatValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetValue(float value) const { mDefinition->doSetValue(getParent(), value); }
    base::core::Object* getValue() const override { return new base::core::Float(getFloatValue()); }
    // Converts any number with its own getFloatValue.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }

private:
    base::core::SmartPtr<FloatAttributeDefinition> const mDefinition;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/NumericAttribute.h"

namespace pindra::core {

class Int32Attribute : public NumericAttribute {
public:
    Int32Attribute(ModelObject const* parent, Int32AttributeDefinition const* definition)
        : NumericAttribute(parent), mDefinition(const_cast<Int32AttributeDefinition*>(definition)) {}

    Int32AttributeDefinition* getDefinition() const override { return mDefinition.get(); }
    virtual int32_t getInt32Value() const { return mDefinition->getInt32Value(getParent()); }
    // The local change.
    virtual void setInt32Value(int32_t value) const { mDefinition->setInt32Value(getParent(), value); }
    // The change from the peer.
    virtual void doSetValue(int32_t value) const { mDefinition->doSetValue(getParent(), value); }
    base::core::Object* getValue() const override { return new base::core::Int32(getInt32Value()); }
    // Converts any number with its own getInt32Value.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }

private:
    base::core::SmartPtr<Int32AttributeDefinition> const mDefinition;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/NumericAttribute.h"

namespace pindra::core {

class Int64Attribute : public NumericAttribute {
public:
    Int64Attribute(ModelObject const* parent, Int64AttributeDefinition const* definition)
        : NumericAttribute(parent), mDefinition(const_cast<Int64AttributeDefinition*>(definition)) {}

    Int64AttributeDefinition* getDefinition() const override { return mDefinition.get(); }
    virtual int64_t getInt64Value() const { return mDefinition->getInt64Value(getParent()); }
    // The local change.
    virtual void setInt64Value(int64_t value) const { mDefinition->setInt64Value(getParent(), value); }
    // The change from the peer.
    virtual void doSetValue(int64_t value) const { mDefinition->doSetValue(getParent(), value); }
    base::core::Object* getValue() const override { return new base::core::Int64(getInt64Value()); }
    // Converts any number with its own getInt64Value.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }

private:
    base::core::SmartPtr<Int64AttributeDefinition> const mDefinition;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/UUIDAttributeDefinition.h"

namespace pindra::core {

class UUIDAttribute : public Attribute {
public:
    UUIDAttribute(ModelObject const* parent, UUIDAttributeDefinition const* definition)
        : Attribute(parent), mDefinition(const_cast<UUIDAttributeDefinition*>(definition)) {}

    UUIDAttributeDefinition* getDefinition() const override { return mDefinition.get(); }
    // The change from the peer.
    void doSetValue(base::core::UUID const& value) const { mDefinition->doSetValue(getParent(), value); }

private:
    base::core::SmartPtr<UUIDAttributeDefinition> const mDefinition;
};

} // namespace pindra::core

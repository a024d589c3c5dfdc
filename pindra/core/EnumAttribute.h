#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/EnumAttributeDefinition.h"

namespace pindra::core {

class EnumAttribute : public Attribute {
public:
    EnumAttribute(ModelObject const* parent, EnumAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<EnumAttributeDefinition*>(definition)) {}

    EnumAttributeDefinition* getDefinition() const override { return mDefinition; }
    // The change from the peer.
    void doSetValue(EnumValue* value) const { mDefinition->doSetValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    EnumAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

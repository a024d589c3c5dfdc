/*
 * Binds one string attribute definition to one object, so that callers can read or change the
 * value without naming either. The holder stores no string itself: each access goes to the
 * definition together with getParent().
 */
#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/StringAttributeDefinition.h"

namespace pindra::core {

class StringAttribute : public Attribute {
public:
    // The const is cast away because getDefinition and the counted pointer need a non-const
    // definition.
    StringAttribute(ModelObject const* parent, StringAttributeDefinition const* definition)
        : Attribute(parent), mDefinition(const_cast<StringAttributeDefinition*>(definition)) {}

    StringAttributeDefinition* getDefinition() const override { return mDefinition.get(); }
    base::core::String getStringValue() const { return mDefinition->getStringValue(getParent()); }
    // The local change.
    void setStringValue(base::core::String const& value) const { mDefinition->setStringValue(getParent(), value); }
    // The change from the peer.
    void doSetValue(base::core::String const& value) const { mDefinition->doSetValue(getParent(), value); }

private:
    // Counted, so the definition lives at least as long as this holder.
    base::core::SmartPtr<StringAttributeDefinition> const mDefinition;
};

} // namespace pindra::core

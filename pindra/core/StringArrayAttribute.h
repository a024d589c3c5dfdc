#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/StringArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of strings.
class StringArrayAttribute : public Attribute {
public:
    StringArrayAttribute(ModelObject const* parent, StringArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<StringArrayAttributeDefinition*>(definition)) {}

    StringArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<base::core::String> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<base::core::String>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetStringArrayValue(std::vector<base::core::String> const& value) const {
        mDefinition->doSetStringArrayValue(getParent(), value);
    }
    // The local change.
    void setStringArrayValue(std::vector<base::core::String> const& value) const { mDefinition->setStringArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    StringArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

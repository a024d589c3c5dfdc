#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of bytes.
class ByteArrayAttribute : public Attribute {
public:
    ByteArrayAttribute(ModelObject const* parent, ByteArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<ByteArrayAttributeDefinition*>(definition)) {}

    ByteArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<unsigned char> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<unsigned char>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetByteArrayValue(std::vector<unsigned char> const& value) const {
        mDefinition->doSetByteArrayValue(getParent(), value);
    }
    // The local change.
    void setByteArrayValue(std::vector<unsigned char> const& value) const { mDefinition->setByteArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    ByteArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

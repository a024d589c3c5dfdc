#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/Int64ArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of signed 64-bit integers.
class Int64ArrayAttribute : public Attribute {
public:
    Int64ArrayAttribute(ModelObject const* parent, Int64ArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<Int64ArrayAttributeDefinition*>(definition)) {}

    Int64ArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<int64_t> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<int64_t>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetInt64ArrayValue(std::vector<int64_t> const& value) const {
        mDefinition->doSetInt64ArrayValue(getParent(), value);
    }
    // The local change.
    void setInt64ArrayValue(std::vector<int64_t> const& value) const { mDefinition->setInt64ArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    Int64ArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

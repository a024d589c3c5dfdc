#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/Int32ArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of signed 32-bit integers.
class Int32ArrayAttribute : public Attribute {
public:
    Int32ArrayAttribute(ModelObject const* parent, Int32ArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<Int32ArrayAttributeDefinition*>(definition)) {}

    Int32ArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<int32_t> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<int32_t>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetInt32ArrayValue(std::vector<int32_t> const& value) const {
        mDefinition->doSetInt32ArrayValue(getParent(), value);
    }
    // The local change.
    void setInt32ArrayValue(std::vector<int32_t> const& value) const { mDefinition->setInt32ArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    Int32ArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

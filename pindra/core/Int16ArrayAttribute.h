#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/Int16ArrayAttributeDefinition.h"

namespace pindra::core {

// The holder of an array attribute of signed 16-bit integers.
class Int16ArrayAttribute : public Attribute {
public:
    Int16ArrayAttribute(ModelObject const* parent, Int16ArrayAttributeDefinition const* definition) noexcept
        : Attribute(parent), mDefinition(const_cast<Int16ArrayAttributeDefinition*>(definition)) {}

    Int16ArrayAttributeDefinition* getDefinition() const override { return mDefinition; }
    // A new base::core::Vector<int16_t> holding a copy of the array.
    base::core::Object* getValue() const override { return mDefinition->getValue(getParent()); }
    // Takes a base::core::Vector<int16_t>.
    void setValue(base::core::Object* value) const override { mDefinition->setValue(getParent(), value); }
    // The change from the peer.
    virtual void doSetInt16ArrayValue(std::vector<int16_t> const& value) const {
        mDefinition->doSetInt16ArrayValue(getParent(), value);
    }
    // The local change.
    void setInt16ArrayValue(std::vector<int16_t> const& value) const { mDefinition->setInt16ArrayValue(getParent(), value); }

private:
    // Definitions live as long as the model, so the holder needs no reference.
    Int16ArrayAttributeDefinition* const mDefinition;
};

} // namespace pindra::core

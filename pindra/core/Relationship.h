#pragma once

#include "pindra/core/Property.h"
#include "pindra/core/RelationshipDefinition.h"

namespace pindra::core {

// The value of one relationship of one object. Unlike the attribute holders, the relationship values
// are embedded in their object (one per relationship, made by the generated storage class) and are
// the parent relationship of every object that a strong relationship holds.
class Relationship : public Property {
public:
    explicit Relationship(ModelObject const* owner) noexcept : Property(owner) {}

    RelationshipDefinition* getDefinition() const override = 0;
    virtual uint64_t getCount() const = 0;
    virtual ModelObject* getItemAt(uint64_t index) const = 0;
    // The item's position, or -1.
    virtual int64_t indexOf(ModelObject const* object) const = 0;
};

} // namespace pindra::core

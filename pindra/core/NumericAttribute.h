/*
 * Lets an attribute of one model object answer for its numeric bounds without storing them: both
 * are read from the definition that the subclass returns, on each call.
 */
#pragma once

#include "pindra/core/Attribute.h"
#include "pindra/core/NumericAttributeDefinition.h"

namespace pindra::core {

class NumericAttribute : public Attribute {
public:
    explicit NumericAttribute(ModelObject const* parent) noexcept : Attribute(parent) {}

    NumericAttributeDefinition* getDefinition() const override = 0;
    // The definition's bound boxes; null when absent.
    virtual base::core::Number* getMaxValue() const { return getDefinition()->getMaxValue(); }
    virtual base::core::Number* getMinValue() const { return getDefinition()->getMinValue(); }
};

} // namespace pindra::core

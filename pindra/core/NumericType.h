/*
 * Groups numeric types under one base that only subclasses can construct.
 */
#pragma once

#include "pindra/core/PrimitiveType.h"

namespace pindra::core {

class NumericType : public PrimitiveType {
public:
protected:
    NumericType() noexcept = default;
};

} // namespace pindra::core

/*
 * Adds no behaviour to NumericType; only derived classes can construct it.
 */
#pragma once

#include "pindra/core/NumericType.h"

namespace pindra::core {

class RealType : public NumericType {
public:
protected:
    RealType() noexcept = default;
};

} // namespace pindra::core

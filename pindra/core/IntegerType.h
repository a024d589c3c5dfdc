#pragma once

#include "pindra/core/NumericType.h"

namespace pindra::core {

class IntegerType : public NumericType {
public:
protected:
    IntegerType() noexcept = default;
};

} // namespace pindra::core

#pragma once

#include "pindra/core/PrimitiveType.h"

namespace pindra::core {

class ArrayType : public PrimitiveType {
public:
    // The element type; byte[] and int16[] have int32 elements (there are no byte or int16 types).
    virtual Type* getItemType() const = 0;
protected:
    ArrayType() noexcept = default;
};

} // namespace pindra::core

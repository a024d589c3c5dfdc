/*
 * A layer over Type that adds no behaviour; only derived classes can construct it.
 */
#pragma once

#include "pindra/core/Type.h"

namespace pindra::core {

class PrimitiveType : public Type {
public:
protected:
    PrimitiveType() noexcept = default;
};

} // namespace pindra::core

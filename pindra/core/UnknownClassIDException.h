#pragma once

#include "pindra/core/UnknownClassException.h"

#include <cstdint>

namespace pindra::core {

class UnknownClassIDException : public UnknownClassException {
public:
    // "Unknown class id: <id>".
    explicit UnknownClassIDException(int32_t id);
    QUENDA_EXCEPTION_CLONE(UnknownClassIDException)

    int32_t getId() const { return mId; }

private:
    int32_t mId;
};

} // namespace pindra::core

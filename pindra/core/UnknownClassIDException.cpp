#include "pindra/core/UnknownClassIDException.h"

#include "base/core/StringBuilder.h"

namespace pindra::core {

UnknownClassIDException::UnknownClassIDException(int32_t id)
    : UnknownClassException(base::core::String(base::core::StringBuilder("Unknown class id: ") + id), nullptr),
      mId(id) {}

} // namespace pindra::core

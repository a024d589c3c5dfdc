#include "pindra/core/UnknownClassNameException.h"

#include "base/core/StringBuilder.h"

namespace pindra::core {

UnknownClassNameException::UnknownClassNameException(base::core::String const& name)
    : ExpressionSemanticException(base::core::String(base::core::StringBuilder("Unknown class name: ") + name),
                                  nullptr),
      mName(name) {}

} // namespace pindra::core

// The path from the root of a tree of model objects to one object or member, as model objects and
// member values hand it out. Only the common root exists so far: until the path kinds are built,
// getPath reports "Not implemented" and returns no path.
#pragma once

#include "base/core/Object.h"

namespace pindra::core {

class ModelPath : public base::core::Object {};

} // namespace pindra::core

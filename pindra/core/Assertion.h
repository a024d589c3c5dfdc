#pragma once

#include "base/core/Object.h"

namespace pindra::core {

// An invariant of a class definition. Invariants cannot be added in this system (textual ones are
// not supported), so a class's invariant list stays empty; the expression it yields comes with the
// expression machinery.
class Assertion : public base::core::Object {};

} // namespace pindra::core

#include "pindra/core/Ownership.h"

namespace pindra::core {

Ownership Ownership::gStrong("strong");
Ownership Ownership::gShared("shared");
Ownership Ownership::gWeak("weak");

Ownership* const Ownership::STRONG = &Ownership::gStrong;
Ownership* const Ownership::SHARED = &Ownership::gShared;
Ownership* const Ownership::WEAK = &Ownership::gWeak;

} // namespace pindra::core

/*
 * Constructs the three ownership instances at process start and publishes their addresses. The
 * pointers are constant addresses, so they can be compared even before the instances are
 * constructed.
 */
#include "pindra/core/Ownership.h"

#include "base/core/ProcessStart.h"
namespace pindra::core {

Ownership Ownership::gStrong QUENDA_AT_PROCESS_START_AFTER(6, 18)("strong");
Ownership Ownership::gShared QUENDA_AT_PROCESS_START_AFTER(6, 18)("shared");
Ownership Ownership::gWeak QUENDA_AT_PROCESS_START_AFTER(6, 18)("weak");

Ownership* const Ownership::STRONG = &Ownership::gStrong;
Ownership* const Ownership::SHARED = &Ownership::gShared;
Ownership* const Ownership::WEAK = &Ownership::gWeak;

} // namespace pindra::core

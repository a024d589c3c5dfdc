/*
 * Guards the subtrack sends count: a value outside 0 to MAX_SUBTRACK_SENDS is reported and returns
 * before the base class stores it; both bounds are accepted.
 */
#include "src/main/model-cpp/device/NestedDeviceChainContainer.h"

#include <cstdio>

namespace mvr::core {

void NestedDeviceChainContainer::doSetSubtrackSendsCount(int32_t count) {
    if (count < 0 || count > MAX_SUBTRACK_SENDS) {
        std::fprintf(stderr, "Refused a change from the application: subtrack_sends_count %d is outside 0 to %d\n",
                     count, MAX_SUBTRACK_SENDS);
        return;
    }
    NestedDeviceChainContainerBase::doSetSubtrackSendsCount(count);
}

} // namespace mvr::core

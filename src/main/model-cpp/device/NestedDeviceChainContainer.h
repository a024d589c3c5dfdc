// Devices that hold device chains of their own and show mixer controls for them. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/NestedDeviceChainContainerBase.h"

namespace mvr::core {

class NestedDeviceChainContainer : public NestedDeviceChainContainerBase {
public:
    static constexpr int32_t MAX_SUBTRACK_SENDS = 9;

    // A count outside 0 to 9 from the application is refused (reported on standard error) and the stored
    // count stays.
    void doSetSubtrackSendsCount(int32_t count) override;
};

} // namespace mvr::core

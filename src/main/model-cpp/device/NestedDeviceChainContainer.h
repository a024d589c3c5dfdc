// Devices that hold device chains of their own and show mixer controls for them. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/NestedDeviceChainContainerBase.h"

namespace mvr::core {

// A subtrack sends count outside 0 to 9 from the application is refused by the generated hook of its narrow
// field (reported on standard error) and the stored count stays.
class NestedDeviceChainContainer : public NestedDeviceChainContainerBase {};

} // namespace mvr::core

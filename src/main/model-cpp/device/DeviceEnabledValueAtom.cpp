#include "src/main/model-cpp/device/DeviceEnabledValueAtom.h"

namespace mvr::core {

DeviceEnabledValueAtom::~DeviceEnabledValueAtom() = default;

} // namespace mvr::core

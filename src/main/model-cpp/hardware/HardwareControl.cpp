#include "src/main/model-cpp/hardware/HardwareControl.h"

namespace mvr::core {

void HardwareControl::beginTouchFromApplication() {}

void HardwareControl::endTouchFromApplication() {}

} // namespace mvr::core

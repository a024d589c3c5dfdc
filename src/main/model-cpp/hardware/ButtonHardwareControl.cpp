#include "src/main/model-cpp/hardware/ButtonHardwareControl.h"

namespace mvr::core {

void ButtonHardwareControl::pressedFromApplication() {}

void ButtonHardwareControl::releasedFromApplication() {}

} // namespace mvr::core

#include "stretch/RenderingSubTask.h"

namespace mvr::core {

void RenderingSubTask::addOfflineWarpMarker(double /*beatsSinceStart*/, double /*timeSinceStart*/) {}

} // namespace mvr::core

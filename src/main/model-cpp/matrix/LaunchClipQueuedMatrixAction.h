// Launches the action's clip. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/LaunchClipQueuedMatrixActionBase.h"

namespace mvr::core {

class LaunchClipQueuedMatrixAction : public LaunchClipQueuedMatrixActionBase {
public:
    LaunchClipQueuedMatrixAction() = default;
    ~LaunchClipQueuedMatrixAction() override = default;
};

} // namespace mvr::core

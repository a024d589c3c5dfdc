// Launches the clip at its next quantisation point. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/LaunchClipQuantizedQueuedMatrixActionBase.h"

namespace mvr::core {

class LaunchClipQuantizedQueuedMatrixAction : public LaunchClipQuantizedQueuedMatrixActionBase {
public:
    LaunchClipQuantizedQueuedMatrixAction() = default;
    ~LaunchClipQuantizedQueuedMatrixAction() override = default;
};

} // namespace mvr::core

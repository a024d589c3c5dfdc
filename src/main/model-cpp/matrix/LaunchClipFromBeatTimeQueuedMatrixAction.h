// Launches the clip from a beat position inside it, quantised or at once. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/LaunchClipFromBeatTimeQueuedMatrixActionBase.h"

namespace mvr::core {

class LaunchClipFromBeatTimeQueuedMatrixAction : public LaunchClipFromBeatTimeQueuedMatrixActionBase {
public:
    LaunchClipFromBeatTimeQueuedMatrixAction() = default;
    ~LaunchClipFromBeatTimeQueuedMatrixAction() override = default;
};

} // namespace mvr::core

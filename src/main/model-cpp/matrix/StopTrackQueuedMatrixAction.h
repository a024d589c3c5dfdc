// Stops what the track's launcher plays. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/StopTrackQueuedMatrixActionBase.h"

namespace mvr::core {

class StopTrackQueuedMatrixAction : public StopTrackQueuedMatrixActionBase {
public:
    StopTrackQueuedMatrixAction() = default;
    ~StopTrackQueuedMatrixAction() override = default;
};

} // namespace mvr::core

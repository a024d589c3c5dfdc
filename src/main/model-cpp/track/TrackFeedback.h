// The analysis atom through which a track's launcher state reaches the application in shared memory;
// its node is a TrackFeedbackNode. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TrackFeedbackBase.h"

namespace mvr::core {

class TrackFeedback : public TrackFeedbackBase {
public:
    TrackFeedback() = default;
    ~TrackFeedback() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

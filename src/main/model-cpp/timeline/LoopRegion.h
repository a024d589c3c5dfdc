// The loop region of a cue marker timeline: a time and a duration. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/LoopRegionBase.h"

namespace mvr::core {

class LoopRegion : public LoopRegionBase {
public:
    LoopRegion() = default;
    ~LoopRegion() override = default;

    EngineObjectNode* doCreateNode() override;
    // The duration travels twice; the node takes the second as it took the first.
    void doSetDuration(double duration) override;
};

} // namespace mvr::core

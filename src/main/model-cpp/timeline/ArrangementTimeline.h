// The arrangement's timeline. It has no node, and nothing below it needs one. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ArrangementTimelineBase.h"

namespace mvr::core {

class ArrangementTimeline : public ArrangementTimelineBase {
public:
    ArrangementTimeline() = default;
    ~ArrangementTimeline() override = default;

    EngineObjectNode* doCreateNode() override { return nullptr; }
    bool mustHaveNodeWhenInObjectManager() const override { return false; }
};

} // namespace mvr::core

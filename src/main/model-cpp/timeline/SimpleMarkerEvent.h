// A plain point in time; its node is a plain event node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SimpleMarkerEventBase.h"

namespace mvr::core {

class SimpleMarkerEvent : public SimpleMarkerEventBase {
public:
    SimpleMarkerEvent() = default;
    ~SimpleMarkerEvent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

// What the monitoring router sums before its mono fold: an audio bus that sums its
// sources. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MonitoringRouterAudioDestinationBase.h"

namespace mvr::core {

class MonitoringRouterAudioDestination : public MonitoringRouterAudioDestinationBase {
public:
    MonitoringRouterAudioDestination() = default;
    ~MonitoringRouterAudioDestination() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

// The document's cue and preview destinations: what cue sends and previews deliver, summed by the node
// for the root node to mix into the outputs that carry cue and preview. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MonitoringAudioDestinationBase.h"

namespace mvr::core {

class MonitoringAudioDestination : public MonitoringAudioDestinationBase {
public:
    MonitoringAudioDestination() = default;
    ~MonitoringAudioDestination() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

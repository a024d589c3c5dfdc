// The document's cue and preview destinations: what cue sends and previews deliver, summed by the node
// for the root node to mix into the outputs that carry cue and preview. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MonitoringAudioDestinationBase.h"

namespace mvr::core {

class MonitoringAudioDestination : public MonitoringAudioDestinationBase {
public:
    MonitoringAudioDestination() = default;
    ~MonitoringAudioDestination() override = default;

    // A stereo AudioDestinationNode for now: taking the channel count from "audio_bus_type" comes with
    // the bus nodes.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

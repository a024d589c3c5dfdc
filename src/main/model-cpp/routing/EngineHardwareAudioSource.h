// One input of the audio interface as the document lists it: the device inputs of "channel_routing"
// pulled into the node's stereo outport. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EngineHardwareAudioSourceBase.h"

#include <cstdint>

namespace mvr::core {

class EngineHardwareAudioSource : public EngineHardwareAudioSourceBase {
public:
    EngineHardwareAudioSource() = default;
    ~EngineHardwareAudioSource() override = default;

    // The node takes the routing, the channel count and the document's latency setting as they are now.
    EngineObjectNode* doCreateNode() override;

    // "mono" 1, "stereo" 2, otherwise 0.
    uint32_t getChannelCount() const;
};

} // namespace mvr::core

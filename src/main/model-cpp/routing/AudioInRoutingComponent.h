// Brings the audio of the selected source into the device. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AudioInRoutingComponentBase.h"

namespace mvr::core {

class AudioInRoutingComponent : public AudioInRoutingComponentBase {
public:
    AudioInRoutingComponent() = default;
    ~AudioInRoutingComponent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

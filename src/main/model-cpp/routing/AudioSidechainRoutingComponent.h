// The sidechain input of a device: the selected source's audio, else what its inport carries. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/AudioSidechainRoutingComponentBase.h"

namespace mvr::core {

class AudioSidechainRoutingComponent : public AudioSidechainRoutingComponentBase {
public:
    AudioSidechainRoutingComponent() = default;
    ~AudioSidechainRoutingComponent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

// Makes a device's internal audio selectable elsewhere through its pulled selectable source. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/AudioOutRoutingComponentBase.h"

namespace mvr::core {

class AudioOutRoutingComponent : public AudioOutRoutingComponentBase {
public:
    AudioOutRoutingComponent() = default;
    ~AudioOutRoutingComponent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

// Brings the notes of the selected source into the device. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteSidechainRoutingComponentBase.h"

namespace mvr::core {

class NoteSidechainRoutingComponent : public NoteSidechainRoutingComponentBase {
public:
    NoteSidechainRoutingComponent() = default;
    ~NoteSidechainRoutingComponent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

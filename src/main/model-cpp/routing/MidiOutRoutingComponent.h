// Makes a device's internal notes selectable elsewhere through its pulled selectable note source. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/MidiOutRoutingComponentBase.h"

namespace mvr::core {

class MidiOutRoutingComponent : public MidiOutRoutingComponentBase {
public:
    MidiOutRoutingComponent() = default;
    ~MidiOutRoutingComponent() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

// A device that lives in a grid (a modulator, a module): its node refers to the node of its contents.
// Changes of its contents only store. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AuxiliaryDeviceBase.h"

namespace mvr::core {

class AuxiliaryDevice : public AuxiliaryDeviceBase {
public:
    AuxiliaryDevice() = default;
    ~AuxiliaryDevice() override;

    // An AuxiliaryDeviceNode with the node of the current contents (made when the contents have none).
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

// The contents of an auxiliary device: a generic module with descriptive metadata. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/AuxiliaryDeviceContentsBase.h"

namespace mvr::core {

class AuxiliaryDeviceContents : public AuxiliaryDeviceContentsBase {
public:
    AuxiliaryDeviceContents() = default;
    ~AuxiliaryDeviceContents() override;

    // A generic module node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

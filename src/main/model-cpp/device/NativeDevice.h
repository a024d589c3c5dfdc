// A device whose contents is a modular patch of the engine's own atoms. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NativeDeviceBase.h"

namespace mvr::core {

class NativeDevice : public NativeDeviceBase {
public:
    NativeDevice() = default;
    ~NativeDevice() override;

    // A NativeDeviceNode from the device's outputs as they are now.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core

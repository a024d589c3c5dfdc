// A device previewed in a chain before it is committed: a device placed in the session gets its node at
// once, so that it plays while the preview lasts. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceChainPreviewSessionBase.h"

namespace mvr::core {

class DeviceChainPreviewSession : public DeviceChainPreviewSessionBase {
public:
    DeviceChainPreviewSession() = default;
    ~DeviceChainPreviewSession() override;

    // The stored change; then a new device without a node gets one (a device with a node keeps it).
    void doSetPreviewPlaybackDevice(Device* previewPlaybackDevice) override;
};

} // namespace mvr::core

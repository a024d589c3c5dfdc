#include "src/main/model-cpp/device/DeviceChainPreviewSession.h"

#include "src/main/model-cpp/device/Device.h"

namespace mvr::core {

DeviceChainPreviewSession::~DeviceChainPreviewSession() = default;

void DeviceChainPreviewSession::doSetPreviewPlaybackDevice(Device* previewPlaybackDevice) {
    DeviceChainPreviewSessionBase::doSetPreviewPlaybackDevice(previewPlaybackDevice);
    Device* device = getPreviewPlaybackDevice();
    if (device != nullptr && !device->hasNode())
        device->createEngineObjectNodeHierarchy();
}

} // namespace mvr::core

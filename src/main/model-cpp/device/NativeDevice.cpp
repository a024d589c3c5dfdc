/*
 * Builds the device's NativeDeviceNode, telling it which of the audio and note outputs exist at
 * that moment.
 */
#include "src/main/model-cpp/device/NativeDevice.h"

#include "src/main/model-cpp/device/DeviceNode.h"

namespace mvr::core {

NativeDevice::~NativeDevice() = default;

EngineObjectNode* NativeDevice::doCreateNode() {
    return new NativeDeviceNode(this, getHasAudioOutput(), getHasNoteOutput());
}

} // namespace mvr::core

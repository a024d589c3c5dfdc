#include "src/main/model-cpp/device/PluginDevice.h"

#include "src/main/model-cpp/device/PluginDeviceNode.h"

namespace mvr::core {

PluginDevice::~PluginDevice() = default;

EngineObjectNode* PluginDevice::doCreateNode() {
    // A failed allocation or constructor leaves the device without a node and passes the exception on.
    return new PluginDeviceNode(this, getHasAudioOutput(), getHasNoteOutput());
}

} // namespace mvr::core

#include "src/main/model-cpp/device/PluginDeviceNode.h"

#include "src/main/model-cpp/device/PluginDevice.h"

namespace mvr::core {

PluginDeviceNode::PluginDeviceNode(PluginDevice const* device, bool producesAudio, bool producesNotes)
    : DeviceNode(device, producesAudio, producesNotes) {}

} // namespace mvr::core

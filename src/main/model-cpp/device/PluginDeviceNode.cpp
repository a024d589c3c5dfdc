#include "src/main/model-cpp/device/PluginDeviceNode.h"

#include "src/main/model-cpp/device/PluginDevice.h"
#include "src/main/model-cpp/device/PluginDeviceContentsNode.h"

namespace mvr::core {

PluginDeviceNode::PluginDeviceNode(PluginDevice const* device, bool producesAudio, bool producesNotes)
    : DeviceNode(device, producesAudio, producesNotes) {}

void PluginDeviceNode::init() {
    DeviceNode::init();
    handActivityToContents();
}

void PluginDeviceNode::activeChanged() {
    DeviceNode::activeChanged();
    handActivityToContents();
}

void PluginDeviceNode::handActivityToContents() {
    if (auto* contents = dynamic_cast<PluginDeviceContentsNode*>(getContentsNode()))
        contents->setDeviceActive(isActive());
}

} // namespace mvr::core

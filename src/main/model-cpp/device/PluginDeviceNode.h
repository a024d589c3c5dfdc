// The node of every plug-in device: a device node that also hands the device's activity to the node of
// its plug-in device contents (when the contents have one). Audio thread after construction.
#pragma once

#include "src/main/model-cpp/device/DeviceNode.h"

namespace mvr::core {

class PluginDevice;

class PluginDeviceNode final : public DeviceNode {
public:
    PluginDeviceNode(PluginDevice const* device, bool producesAudio, bool producesNotes);

    // The contents' node starts with the device node's activity.
    void init() override;
    // Starts or stops as every device node, then tells the contents' node.
    void activeChanged() override;

private:
    void handActivityToContents();
};

} // namespace mvr::core

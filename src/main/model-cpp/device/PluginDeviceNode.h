// The node of every plug-in device: a device node. Its change of activity is also to reach the node of
// its plug-in device contents, which comes with the device contents' nodes; until then it reacts as
// every device node does. Audio thread after construction.
#pragma once

#include "src/main/model-cpp/device/DeviceNode.h"

namespace mvr::core {

class PluginDevice;

class PluginDeviceNode final : public DeviceNode {
public:
    PluginDeviceNode(PluginDevice const* device, bool producesAudio, bool producesNotes);
};

} // namespace mvr::core

#include "src/main/model-cpp/device/Vst2PluginDeviceContents.h"

namespace mvr::core {

Vst2PluginDeviceContents::~Vst2PluginDeviceContents() = default;

// The plug-in's unique id in decimal ("%d"), as plug-in hosting lists the plug-ins of a file.
base::core::String Vst2PluginDeviceContents::getDeviceIdAsString() const {
    return base::core::String::fromInt(getVstDeviceId());
}

} // namespace mvr::core

#include "src/main/model-cpp/device/Vst3PluginDeviceContents.h"

namespace mvr::core {

Vst3PluginDeviceContents::~Vst3PluginDeviceContents() = default;

// The plug-in class id exactly as stored: no trimming, case change or validation.
base::core::String Vst3PluginDeviceContents::getDeviceIdAsString() const {
    return getVstDeviceId();
}

} // namespace mvr::core

/*
 * Answers a listing request by finishing it at once with no device added; probing does nothing and
 * device creation returns null.
 */
#include "src/main/model-cpp/preferences/CoreAudioHostApi.h"

#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void CoreAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void CoreAudioHostApi::getSelectableDevices() {
    finishAddingSelectableDevicesFromEngine();
}

base::core::SmartPtr<engine::IoDevice> CoreAudioHostApi::createDeviceInstance(long) {
    return nullptr;
}
} // namespace mvr::preferences

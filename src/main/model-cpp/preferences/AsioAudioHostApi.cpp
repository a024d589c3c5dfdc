/*
 * Gives the host API's required operations empty bodies: probing, listing and the driver panel
 * request return without any effect, and device creation returns null.
 */
#include "src/main/model-cpp/preferences/AsioAudioHostApi.h"

#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void AsioAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void AsioAudioHostApi::getSelectableDevices() {}

void AsioAudioHostApi::showDriverConfigurationPanel(AudioIoDevice*) {}

base::core::SmartPtr<engine::IoDevice> AsioAudioHostApi::createDeviceInstance(long) {
    return nullptr;
}
} // namespace mvr::preferences

/*
 * Gives the host API's required operations empty bodies: probing and listing return without any
 * effect, and device creation returns a null pointer.
 */
#include "src/main/model-cpp/preferences/AlsaAudioHostApi.h"

#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void AlsaAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void AlsaAudioHostApi::getSelectableDevices() {}

base::core::SmartPtr<engine::IoDevice> AlsaAudioHostApi::createDeviceInstance(long) {
    return nullptr;
}
} // namespace mvr::preferences

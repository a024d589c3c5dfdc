/*
 * Answers each request without touching an audio system: probing and listing do nothing, and
 * asking for a device yields null, not an exception.
 */
#include "src/main/model-cpp/preferences/PulseAudioHostApi.h"

#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void PulseAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void PulseAudioHostApi::getSelectableDevices() {}

base::core::SmartPtr<engine::IoDevice> PulseAudioHostApi::createDeviceInstance(long) {
    return nullptr;
}
} // namespace mvr::preferences

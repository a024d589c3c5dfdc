#include "src/main/model-cpp/preferences/PulseAudioHostApi.h"

#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void PulseAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void PulseAudioHostApi::getSelectableDevices() {}
} // namespace mvr::preferences

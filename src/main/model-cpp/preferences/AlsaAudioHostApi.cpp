#include "src/main/model-cpp/preferences/AlsaAudioHostApi.h"

#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void AlsaAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void AlsaAudioHostApi::getSelectableDevices() {}
} // namespace mvr::preferences

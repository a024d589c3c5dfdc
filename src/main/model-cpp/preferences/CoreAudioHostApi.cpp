#include "src/main/model-cpp/preferences/CoreAudioHostApi.h"

#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void CoreAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void CoreAudioHostApi::getSelectableDevices() {
    finishAddingSelectableDevicesFromEngine();
}
} // namespace mvr::preferences

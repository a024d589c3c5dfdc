#include "src/main/model-cpp/preferences/WasapiAudioHostApi.h"

#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void WasapiAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void WasapiAudioHostApi::getSelectableDevices() {
    beginAddingSelectableDevicesFromEngine();
    finishAddingSelectableDevicesFromEngine();
}

void WasapiAudioHostApi::doSetExclusiveMode(bool exclusiveMode) {
    WasapiAudioHostApiBase::doSetExclusiveMode(exclusiveMode);
    if (AudioIoDevice* master = getMasterAudioIoDevice())
        updateDeviceMetadata(master);
}
} // namespace mvr::preferences

/*
 * Keeps the exclusive-mode setting usable while probing does nothing and no device can be created.
 */
#include "src/main/model-cpp/preferences/WasapiAudioHostApi.h"

#include "base/core/Exception.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void WasapiAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void WasapiAudioHostApi::getSelectableDevices() {
    // Begin and finish with nothing between them report an empty list.
    beginAddingSelectableDevicesFromEngine();
    finishAddingSelectableDevicesFromEngine();
}

void WasapiAudioHostApi::doSetExclusiveMode(bool exclusiveMode) {
    WasapiAudioHostApiBase::doSetExclusiveMode(exclusiveMode);
    // Runs after the base has taken the new mode; without a master there is nothing to probe
    // again.
    if (AudioIoDevice* master = getMasterAudioIoDevice())
        updateDeviceMetadata(master);
}

base::core::SmartPtr<engine::IoDevice> WasapiAudioHostApi::createDeviceInstance(long) {
    if (!isApiLoaded())
        throw base::core::IOException(base::core::String("Internal error: API not loaded."));
    return nullptr;
}
} // namespace mvr::preferences

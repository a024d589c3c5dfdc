/*
 * Passes a listing request on only while the API is loaded, and names the selected output device
 * as the master.
 */
#include "src/main/model-cpp/preferences/SeparatedAudioHostApi.h"

#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void SeparatedAudioHostApi::askEngineToListSelectableDevices() {
    if (isApiLoaded())
        getSelectableDevices();
}

AudioIoDevice* SeparatedAudioHostApi::getMasterAudioIoDevice() const {
    return getSelectedAudioOutputDevice();
}

} // namespace mvr::preferences

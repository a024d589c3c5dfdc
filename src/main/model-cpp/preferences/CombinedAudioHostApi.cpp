/*
 * Treats the selected audio device as the master, so its rate and block size govern, and forwards
 * listing requests while the API is loaded.
 */
#include "src/main/model-cpp/preferences/CombinedAudioHostApi.h"

#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void CombinedAudioHostApi::askEngineToListSelectableDevices() {
    if (isApiLoaded())
        getSelectableDevices();
}

AudioIoDevice* CombinedAudioHostApi::getMasterAudioIoDevice() const {
    return getSelectedAudioDevice();
}

} // namespace mvr::preferences

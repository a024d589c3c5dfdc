/*
 * Looks up the concrete host API's master device afresh on each call, so the rate and block size
 * follow the current selection; the internal buffer size is left to the engine's own function.
 */
#include "src/main/model-cpp/preferences/AudioHostApi.h"

#include "src/main/cpp/core/Engine.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

double AudioHostApi::getSampleRateToUse() const {
    AudioIoDevice* device = getMasterAudioIoDevice();
    return device ? device->getSelectedSampleRate() : 0.0;
}

int32_t AudioHostApi::getBlockSizeToUse() const {
    AudioIoDevice* device = getMasterAudioIoDevice();
    return device ? device->getSelectedBlockSize() : 0;
}

int AudioHostApi::getInternalBufferSizeToUse(int blockSize) {
    return engine::core::getInternalBlockSize(blockSize);
}

} // namespace mvr::preferences

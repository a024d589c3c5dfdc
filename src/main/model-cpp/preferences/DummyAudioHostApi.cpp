/*
 * Leaves probing and listing empty, so neither call changes the model or sends an answer.
 */
#include "src/main/model-cpp/preferences/DummyAudioHostApi.h"

#include "src/main/model-cpp/preferences/AudioIoDevice.h"

namespace mvr::preferences {

void DummyAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void DummyAudioHostApi::getSelectableDevices() {}
} // namespace mvr::preferences

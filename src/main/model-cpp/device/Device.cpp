#include "src/main/model-cpp/device/Device.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceNode.h"

namespace mvr::core {

Device::~Device() = default;

void Device::doSetHasNoteOutput(bool hasNoteOutput) {
    DeviceBase::doSetHasNoteOutput(hasNoteOutput);
    sendMessage(DeviceNode::HAS_NOTE_OUTPUT_MESSAGE, engine::Arguments::createWithBool(hasNoteOutput));
}

void Device::doSetHasAudioOutput(bool hasAudioOutput) {
    DeviceBase::doSetHasAudioOutput(hasAudioOutput);
    sendMessage(DeviceNode::HAS_AUDIO_OUTPUT_MESSAGE, engine::Arguments::createWithBool(hasAudioOutput));
}

} // namespace mvr::core

/*
 * Creates the audio node with its starting values and forwards later delay changes to it as
 * messages, so the node never reads the model object's delay here.
 */
#include "src/main/model-cpp/routing/SelectableAudioSource.h"

#include "model-gen/mavro_core/AudioBusType.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

// Without a bus type the count is 0, and the node is created with that count.
uint32_t SelectableAudioSource::getChannelCount() const {
    return getAudioBusType() != nullptr ? IoBusNode::channelCountOf(getAudioBusType()->get()) : 0;
}

EngineObjectNode* SelectableAudioSource::doCreateNode() {
    return new SelectableAudioSourceNode(this, getChannelCount(), getAbsoluteDelayForRecordingCompensation());
}

void SelectableAudioSource::doSetAbsoluteDelayForRecordingCompensation(int32_t delay) {
    SelectableAudioSourceBase::doSetAbsoluteDelayForRecordingCompensation(delay);
    sendMessage(SelectableAudioSourceNode::SET_RECORDING_DELAY, engine::Arguments::createWithInt(delay));
}

} // namespace mvr::core

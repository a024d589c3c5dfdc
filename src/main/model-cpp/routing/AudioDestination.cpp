/*
 * Works out the channel count from the current bus type on each call, without caching it.
 */
#include "src/main/model-cpp/routing/AudioDestination.h"

#include "model-gen/mavro_core/AudioBusType.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

uint32_t AudioDestination::getChannelCount() const {
    return getAudioBusType() != nullptr ? IoBusNode::channelCountOf(getAudioBusType()->get()) : 0;
}

} // namespace mvr::core

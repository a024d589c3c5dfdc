/*
 * Builds the node of a hardware output bus and keeps its cue-and-preview flag in step. At creation
 * the routing, flag and sources are set directly, since the audio thread cannot reach the node
 * yet; later flag changes travel as a message.
 */
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"

#include "src/main/cpp/core/Arguments.h"

#include <algorithm>

namespace mvr::core {

EngineObjectNode* EngineHardwareAudioDestination::doCreateNode() {
    auto* node = new EngineHardwareAudioDestinationNode(this, getChannelCount());
    node->setChannelRouting(getChannelRouting().data(), getChannelRouting().size());
    node->setShouldBeUsedForCueAndPreview(getShouldBeUsedForCueAndPreview());
    addInitialSourcesTo(node);
    return node;
}

void EngineHardwareAudioDestination::doSetShouldBeUsedForCueAndPreview(bool used) {
    EngineHardwareAudioDestinationBase::doSetShouldBeUsedForCueAndPreview(used);
    sendMessage(EngineHardwareAudioDestinationNode::SET_USED_FOR_CUE_AND_PREVIEW,
                engine::Arguments::createWithBool(used));
}

EngineHardwareAudioDestinationNode::EngineHardwareAudioDestinationNode(EngineObject const* object,
                                                                       uint32_t channelCount)
    : AudioDestinationNode(object, channelCount) {}

void EngineHardwareAudioDestinationNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message == SET_USED_FOR_CUE_AND_PREVIEW) {
        mUsedForCueAndPreview = arguments->getBool(0);
        return;
    }
    // Messages 0 to 2 maintain the source list in the base class; without this call the list would
    // drift from the model's.
    AudioDestinationNode::onMessage(message, arguments);
}

void EngineHardwareAudioDestinationNode::setChannelRouting(uint8_t const* routing, size_t count) {
    // Ten routing bytes give a count of 8 and the last two are dropped, so the copy stays inside
    // mRouting.
    mRoutedCount = static_cast<int>(std::min<size_t>(count, MAX_ROUTED_CHANNELS));
    for (int i = 0; i < mRoutedCount; ++i)
        mRouting[i] = routing[i];
    mValidMapping = count > 0;
}

} // namespace mvr::core

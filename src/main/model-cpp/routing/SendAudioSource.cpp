/*
 * Keeps the mixers that mute a send in step between the model's list and the send's engine node. A
 * new node starts with those mixers that already have nodes; later edits reach it as queued child
 * operations, while the base class changes the model's list. Nothing is queued without both a node
 * and a node manager, so until then an edit touches the model alone.
 */
#include "src/main/model-cpp/routing/SendAudioSource.h"

#include "model-gen/mavro_core/AudioBusType.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

uint32_t SendAudioSource::getChannelCount() const {
    return getAudioBusType() != nullptr ? IoBusNode::channelCountOf(getAudioBusType()->get()) : 0;
}

EngineObjectNode* SendAudioSource::doCreateNode() {
    auto* node = new SendAudioSourceNode(this, getChannelCount());
    // Mixers without a node are skipped, so each one is placed at the node's own count and not at
    // i: with nodes for mixers 0 and 2 only, mixer 2 goes in at place 1.
    for (uint64_t i = 0; i < getTrackMixersToMuteFromCount(); ++i) {
        if (EngineObjectNode* mixer = getTrackMixersToMuteFromAt(i)->getNode())
            node->addChildNode(SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM, mixer, node->getMixerCount());
    }
    return node;
}

void SendAudioSource::doAddTrackMixersToMuteFrom(TrackMixerModule* mixer, uint64_t index) {
    SendAudioSourceBase::doAddTrackMixersToMuteFrom(mixer, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || mixer == nullptr)
        return;
    // Unlike doCreateNode, which takes only nodes that exist, this asks the mixer to create its
    // hierarchy; on null the model still keeps the mixer.
    if (EngineObjectNode* node = mixer->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM, node, index);
}

void SendAudioSource::doRemoveTrackMixersToMuteFrom(TrackMixerModule* mixer, uint64_t index, bool deleted) {
    // The index counts only if it names this mixer; otherwise the mixer is looked up, and an
    // unlisted one leaves node and model untouched.
    if (index >= getTrackMixersToMuteFromCount() || getTrackMixersToMuteFromAt(index) != mixer)
        index = getTrackMixersToMuteFromIndex(mixer);
    if (index >= getTrackMixersToMuteFromCount())
        return;
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && mixer != nullptr && mixer->hasNode())
        manager->queueRemoveChildNode(getNode(), SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM, mixer->getNode(),
                                      index);
    SendAudioSourceBase::doRemoveTrackMixersToMuteFrom(mixer, index, deleted);
}

void SendAudioSource::doClearTrackMixersToMuteFrom() {
    // Queued also for an empty list.
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr)
        manager->queueClearChildNodes(getNode(), SendAudioSourceNode::TRACK_MIXERS_TO_MUTE_FROM);
    SendAudioSourceBase::doClearTrackMixersToMuteFrom();
}

} // namespace mvr::core

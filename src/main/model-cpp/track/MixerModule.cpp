/*
 * Each override updates the base model and passes the change on towards the strip's node: single
 * values go as messages, sends as queued child changes. The order matters for the sends: adding
 * changes the list first, while removing and clearing queue first. When the mixer has no node or
 * no manager, the send methods change only the list.
 */
#include "src/main/model-cpp/track/MixerModule.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceChainDelayLines.h"
#include "src/main/model-cpp/track/MixerModuleNode.h"
#include "src/main/model-cpp/track/SendModule.h"

namespace mvr::core {

void MixerModule::doSetOutputAlignmentCompensationDelay(int32_t delay) {
    MixerModuleBase::doSetOutputAlignmentCompensationDelay(delay);
    // The line is made here, so that the node's delay neither allocates nor frees on the audio thread.
    sendMessage(SET_OUTPUT_ALIGNMENT_DELAY,
                DeviceChainDelayLines::outputAlignmentDelayMessage(
                    delay, nodeManager() != nullptr && dynamic_cast<MixerModuleNode*>(getNode()) != nullptr));
}

void MixerModule::doSetSolo(bool solo) {
    MixerModuleBase::doSetSolo(solo);
    sendMessage(SET_SOLO, engine::Arguments::createWithBool(solo));
}

void MixerModule::doSetMutedBySoloInPlace(bool muted) {
    MixerModuleBase::doSetMutedBySoloInPlace(muted);
    sendMessage(SET_MUTED_BY_SOLO_IN_PLACE, engine::Arguments::createWithBool(muted));
}

void MixerModule::doAddSend(SendModule* send, uint64_t index) {
    MixerModuleBase::doAddSend(send, index);
    EngineObjectNode* mixerNode = getNode();
    // The manager is looked up only when the mixer has a node, so the one null test below covers
    // both.
    NodeManager* manager = mixerNode ? nodeManager() : nullptr;
    if (manager == nullptr || send == nullptr)
        return;
    // A send that yields no node stays in the list, but nothing is queued for it.
    if (EngineObjectNode* sendNode = send->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(mixerNode, SENDS_CHILD_TYPE, sendNode, index);
}

void MixerModule::doRemoveSend(SendModule* send, uint64_t index, bool deleted) {
    EngineObjectNode* mixerNode = getNode();
    NodeManager* manager = mixerNode ? nodeManager() : nullptr;
    // Queued before the base call, while the index still refers to the list that holds this send.
    if (manager != nullptr && send != nullptr && send->getNode() != nullptr)
        manager->queueRemoveChildNode(mixerNode, SENDS_CHILD_TYPE, send->getNode(), index);
    MixerModuleBase::doRemoveSend(send, index, deleted);
}

void MixerModule::doClearSends() {
    EngineObjectNode* mixerNode = getNode();
    NodeManager* manager = mixerNode ? nodeManager() : nullptr;
    // An empty list queues nothing, but the base call still runs.
    if (manager != nullptr && getSendCount() != 0)
        manager->queueClearChildNodes(mixerNode, SENDS_CHILD_TYPE);
    MixerModuleBase::doClearSends();
}

} // namespace mvr::core

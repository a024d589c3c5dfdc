/*
 * Keeps the node's list of preview players in step with the model's list. Changes to the model go
 * through the base class, while the node's side is queued on the node manager and skipped when
 * these settings have no node. Both sides work by index, so additions are queued after the base
 * call and removals before it, while the player can still be found.
 */
#include "src/main/model-cpp/preview/PerUserEngineSettings.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/preview/FilePreviewPlayer.h"
#include "src/main/model-cpp/preview/PerUserEngineSettingsNode.h"

namespace mvr::core {

EngineObjectNode* PerUserEngineSettings::doCreateNode() {
    return new PerUserEngineSettingsNode(this);
}

void PerUserEngineSettings::doAddFilePreviewPlayer(FilePreviewPlayer* player, uint64_t index) {
    PerUserEngineSettingsBase::doAddFilePreviewPlayer(player, index);
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager == nullptr || player == nullptr)
        return;
    if (EngineObjectNode* node = player->createEngineObjectNodeHierarchy())
        manager->queueAddChildNode(getNode(), PerUserEngineSettingsNode::FILE_PREVIEW_PLAYERS, node, index);
}

void PerUserEngineSettings::doRemoveFilePreviewPlayer(FilePreviewPlayer* player, uint64_t index, bool deleted) {
    // The index is only a hint: with players A, B, C, removing C at index 0 finds A there, so the
    // search corrects the index to 2.
    if (index >= getFilePreviewPlayerCount() || getFilePreviewPlayerAt(index) != player)
        index = getFilePreviewPlayerIndex(player);
    if (index >= getFilePreviewPlayerCount())
        return;
    NodeManager* manager = hasNode() ? nodeManager() : nullptr;
    if (manager != nullptr && player != nullptr && player->hasNode())
        manager->queueRemoveChildNode(getNode(), PerUserEngineSettingsNode::FILE_PREVIEW_PLAYERS, player->getNode(),
                                      index);
    PerUserEngineSettingsBase::doRemoveFilePreviewPlayer(player, index, deleted);
}

void PerUserEngineSettings::doClearFilePreviewPlayers() {
    if (NodeManager* manager = hasNode() ? nodeManager() : nullptr) {
        // Going backwards keeps the remaining indices valid: three players are queued as 2, 1, 0.
        // The comparison precedes the decrement, so an empty list never enters the body despite
        // the unsigned index.
        for (uint64_t index = getFilePreviewPlayerCount(); index-- > 0;) {
            FilePreviewPlayer* player = getFilePreviewPlayerAt(index);
            if (player != nullptr && player->hasNode())
                manager->queueRemoveChildNode(getNode(), PerUserEngineSettingsNode::FILE_PREVIEW_PLAYERS,
                                              player->getNode(), index);
        }
    }
    PerUserEngineSettingsBase::doClearFilePreviewPlayers();
}

} // namespace mvr::core

/*
 * Passes set-up, document and processing calls from a user's settings node down to its preview
 * player nodes, all of which sit in one child container. init() ties that container's child type
 * to the model's relationship, and the later calls walk the container in its order. The document
 * node is also remembered here, so that a player added after setDocumentNode() still receives it.
 */
#include "src/main/model-cpp/preview/PerUserEngineSettingsNode.h"

#include "base/core/Assert.h"
#include "src/main/model-cpp/preview/FilePreviewPlayerNode.h"
#include "src/main/model-cpp/preview/PerUserEngineSettings.h"

namespace mvr::core {

PerUserEngineSettingsNode::PerUserEngineSettingsNode(PerUserEngineSettings* settings)
    : ComponentNodeWithChildren(settings), mSettings(settings) {}

PerUserEngineSettingsNode::~PerUserEngineSettingsNode() = default;

FilePreviewPlayerNode* PerUserEngineSettingsNode::getPlayerAt(size_t index) const {
    return mPlayers.getTypedChildAt(index);
}

void PerUserEngineSettingsNode::init() {
    ComponentNodeWithChildren::init();
    // Without a settings object there is no relationship to bind, so no players come from here.
    if (mSettings != nullptr)
        initChildType(FILE_PREVIEW_PLAYERS, mSettings->getFilePreviewPlayersRelationship());
}

void PerUserEngineSettingsNode::afterInit() {
    ComponentNodeWithChildren::afterInit();
    for (EngineObjectNode* player : mPlayers.getChildren())
        player->afterInit();
}

void PerUserEngineSettingsNode::collectProcessableComponents(engine::Context const* context,
                                                             std::vector<ProcessableComponent>& list) {
    for (EngineObjectNode* player : mPlayers.getChildren())
        static_cast<FilePreviewPlayerNode*>(player)->collectProcessableComponents(context, list);
}

// The container is handed out for modification although the method is const, hence the cast. Any
// other child type gives null.
NodeChildContainerBase* PerUserEngineSettingsNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == FILE_PREVIEW_PLAYERS ? const_cast<NodeChildContainer<FilePreviewPlayerNode>*>(&mPlayers)
                                             : nullptr;
}

void PerUserEngineSettingsNode::doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != FILE_PREVIEW_PLAYERS)
        return;
    // The child must really be a FilePreviewPlayerNode, since the cast below is unchecked. Its
    // document node may still be null here; setDocumentNode() then supplies it later.
    mPlayers.addChild(child, index);
    static_cast<FilePreviewPlayerNode*>(child)->setDocumentNode(mDocumentNode);
}

void PerUserEngineSettingsNode::doRemoveChildNode(unsigned int childType, EngineObjectNode*, size_t index) {
    // An index past the end is ignored: with two players, index 2 removes nothing.
    if (childType == FILE_PREVIEW_PLAYERS && index < mPlayers.getChildCount())
        mPlayers.removeChild(index);
}

void PerUserEngineSettingsNode::doClearChildNodes(unsigned int) {
    QUENDA_RELEASE_CHECK(false, "Not implemented");
}

void PerUserEngineSettingsNode::setDocumentNode(MavroDocumentNode* documentNode) {
    mDocumentNode = documentNode;
    for (EngineObjectNode* player : mPlayers.getChildren())
        static_cast<FilePreviewPlayerNode*>(player)->setDocumentNode(documentNode);
}

} // namespace mvr::core

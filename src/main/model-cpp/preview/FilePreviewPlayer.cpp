/*
 * Links the player model to its node: the node copies the stored visibility when it is built, and
 * later changes reach it as messages.
 */
#include "src/main/model-cpp/preview/FilePreviewPlayer.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/preview/FilePreviewPlayerNode.h"

namespace mvr::core {

EngineObjectNode* FilePreviewPlayer::doCreateNode() {
    return new FilePreviewPlayerNode(this);
}

void FilePreviewPlayer::doSetIsShown(bool isShown) {
    FilePreviewPlayerBase::doSetIsShown(isShown);
    sendMessage(FilePreviewPlayerNode::SET_IS_SHOWN, engine::Arguments::createWithBool(isShown));
}

} // namespace mvr::core

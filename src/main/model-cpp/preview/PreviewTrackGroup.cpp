/*
 * Makes the preview track group's node, a PreviewTrackGroupNode, for the engine.
 */
#include "src/main/model-cpp/preview/PreviewTrackGroup.h"

#include "src/main/model-cpp/preview/PreviewTrackGroupNode.h"

namespace mvr::core {

EngineObjectNode* PreviewTrackGroup::doCreateNode() {
    return new PreviewTrackGroupNode(this);
}

} // namespace mvr::core

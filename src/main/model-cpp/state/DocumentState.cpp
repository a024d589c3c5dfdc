/*
 * Builds the document state's node and hands it this object.
 */
#include "src/main/model-cpp/state/DocumentState.h"

#include "src/main/model-cpp/state/DocumentStateNode.h"

namespace mvr::core {

EngineObjectNode* DocumentState::doCreateNode() {
    return new DocumentStateNode(this);
}

} // namespace mvr::core

/*
 * Supplies the node that stands for a cue marker in playback.
 */
#include "src/main/model-cpp/timeline/CueMarker.h"

#include "src/main/model-cpp/timeline/CueMarkerNode.h"

namespace mvr::core {

EngineObjectNode* CueMarker::doCreateNode() {
    return new CueMarkerNode(this);
}

} // namespace mvr::core

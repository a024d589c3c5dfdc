#include "src/main/model-cpp/track/TrackGroup.h"

#include "src/main/model-cpp/track/TrackNodes.h"

namespace mvr::core {

EngineObjectNode* TrackGroup::doCreateNode() {
    // Over-aligned: the allocation is on a 64-byte boundary.
    return new TrackGroupNode(this, true, true);
}

} // namespace mvr::core

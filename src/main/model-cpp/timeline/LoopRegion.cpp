#include "src/main/model-cpp/timeline/LoopRegion.h"

#include "src/main/model-cpp/timeline/LoopRegionEventNode.h"

namespace mvr::core {

EngineObjectNode* LoopRegion::doCreateNode() {
    return new LoopRegionEventNode(this);
}

} // namespace mvr::core

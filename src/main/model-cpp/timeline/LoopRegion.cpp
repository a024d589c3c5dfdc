#include "src/main/model-cpp/timeline/LoopRegion.h"

#include "src/main/model-cpp/timeline/EventNode.h"

namespace mvr::core {

EngineObjectNode* LoopRegion::doCreateNode() {
    return new EventNode(static_cast<EnduringEvent const*>(this));
}

} // namespace mvr::core

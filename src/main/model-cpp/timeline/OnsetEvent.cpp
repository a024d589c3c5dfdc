/*
 * Creates the engine-side node of a detected onset from the event.
 */
#include "src/main/model-cpp/timeline/OnsetEvent.h"

#include "src/main/model-cpp/timeline/OnsetEventNode.h"

namespace mvr::core {

EngineObjectNode* OnsetEvent::doCreateNode() {
    return new OnsetEventNode(this);
}

} // namespace mvr::core

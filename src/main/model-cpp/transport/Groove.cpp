/*
 * Makes the groove's engine node, a new GrooveNode on every call.
 */
#include "src/main/model-cpp/transport/Groove.h"

#include "src/main/model-cpp/transport/GrooveNode.h"

namespace mvr::core {

EngineObjectNode* Groove::doCreateNode() {
    return new GrooveNode(this);
}

} // namespace mvr::core

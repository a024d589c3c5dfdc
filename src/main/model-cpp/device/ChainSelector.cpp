/*
 * Makes the ChainSelectorNode that routes events to the chains and runs them.
 */
#include "src/main/model-cpp/device/ChainSelector.h"

#include "src/main/model-cpp/device/ChainSelectorNode.h"

namespace mvr::core {

EngineObjectNode* ChainSelector::doCreateNode() {
    return new ChainSelectorNode(this);
}

} // namespace mvr::core

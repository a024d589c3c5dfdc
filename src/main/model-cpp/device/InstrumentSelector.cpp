/*
 * Gives the selector its node, which takes the selector as its chain container.
 */
#include "src/main/model-cpp/device/InstrumentSelector.h"

#include "src/main/model-cpp/device/InstrumentSelectorNode.h"

namespace mvr::core {

EngineObjectNode* InstrumentSelector::doCreateNode() {
    return new InstrumentSelectorNode(this);
}

} // namespace mvr::core

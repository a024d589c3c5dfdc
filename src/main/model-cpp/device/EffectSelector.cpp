/*
 * Gives the selector its node, which takes the selector as its chain container.
 */
#include "src/main/model-cpp/device/EffectSelector.h"

#include "src/main/model-cpp/device/EffectSelectorNode.h"

namespace mvr::core {

EngineObjectNode* EffectSelector::doCreateNode() {
    return new EffectSelectorNode(this);
}

} // namespace mvr::core

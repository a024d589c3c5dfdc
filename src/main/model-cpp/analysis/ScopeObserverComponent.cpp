/*
 * Creates the node that measures the envelope; the component itself takes no part in the
 * processing.
 */
#include "src/main/model-cpp/analysis/ScopeObserverComponent.h"

#include "src/main/model-cpp/analysis/ScopeObserverComponentNode.h"

namespace mvr::core {

ScopeObserverComponent::~ScopeObserverComponent() = default;

EngineObjectNode* ScopeObserverComponent::doCreateNode() {
    return new ScopeObserverComponentNode(this);
}

} // namespace mvr::core

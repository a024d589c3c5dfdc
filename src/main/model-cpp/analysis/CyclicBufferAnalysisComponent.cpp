/*
 * Creates the node that holds the ring; the node copies size and type when built and keeps them
 * unchanged.
 */
#include "src/main/model-cpp/analysis/CyclicBufferAnalysisComponent.h"

#include "src/main/model-cpp/analysis/CyclicBufferAnalysisComponentNode.h"

namespace mvr::core {

CyclicBufferAnalysisComponent::~CyclicBufferAnalysisComponent() = default;

EngineObjectNode* CyclicBufferAnalysisComponent::doCreateNode() {
    return new CyclicBufferAnalysisComponentNode(this);
}

} // namespace mvr::core

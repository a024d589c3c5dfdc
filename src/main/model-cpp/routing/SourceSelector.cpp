/*
 * Carries the chosen source bus, its delay and the compensation flag to a selector node: all three
 * through the constructor at first, then one message for each change. The node receives the source
 * as a node pointer, so the bus is resolved to its node here.
 */
#include "src/main/model-cpp/routing/SourceSelector.h"

#include "model-gen/mavro_core/SourceIoBusBase.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/SelectorNodes.h"

namespace mvr::core {

namespace {

SourceIoBusNode* nodeOf(SourceIoBusBase* source) {
    return source != nullptr ? dynamic_cast<SourceIoBusNode*>(source->createEngineObjectNodeHierarchy()) : nullptr;
}

} // namespace

EngineObjectNode* SourceSelector::doCreateNode() {
    return new SourceSelectorNode(this, nodeOf(getEngineSource()), getCompensationDelay(), getShouldCompensateDelay());
}

void SourceSelector::doSetEngineSource(SourceIoBusBase* source) {
    SourceSelectorBase::doSetEngineSource(source);
    // Checked before nodeOf runs, because that call can create the source's whole node hierarchy;
    // without a node, the stored source is picked up later by doCreateNode.
    if (hasNode() && nodeManager() != nullptr)
        sendMessage(SourceSelectorNode::SET_SOURCE, engine::Arguments::createWithNodePointer(nodeOf(source)));
}

void SourceSelector::doSetCompensationDelay(int32_t delay) {
    SourceSelectorBase::doSetCompensationDelay(delay);
    sendMessage(SourceSelectorNode::SET_COMPENSATION_DELAY, engine::Arguments::createWithInt(delay));
}

void SourceSelector::doSetShouldCompensateDelay(bool compensate) {
    SourceSelectorBase::doSetShouldCompensateDelay(compensate);
    sendMessage(SourceSelectorNode::SET_SHOULD_COMPENSATE_DELAY, engine::Arguments::createWithBool(compensate));
}

} // namespace mvr::core

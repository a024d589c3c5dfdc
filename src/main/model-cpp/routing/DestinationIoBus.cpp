#include "src/main/model-cpp/routing/DestinationIoBus.h"

#include "model-gen/mavro_core/SourceIoBusBase.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <algorithm>

namespace mvr::core {

void DestinationIoBus::doAddSource(SourceIoBusBase* source, uint64_t index) {
    DestinationIoBusBase::doAddSource(source, index);
    if (!hasNode() || nodeManager() == nullptr)
        return;
    EngineObjectNode* node = source != nullptr ? source->createEngineObjectNodeHierarchy() : nullptr;
    engine::Arguments* arguments = engine::Arguments::createWithInt(static_cast<int>(index));
    arguments->addNodePointer(node);
    // The node's list grows here, never on the audio thread: a larger list travels with the message.
    if (++mPlannedNodeSources > mPlannedNodeRoom) {
        mPlannedNodeRoom = std::max(mPlannedNodeRoom * 2, mPlannedNodeSources);
        auto* larger = new ChildList;
        larger->children.reserve(mPlannedNodeRoom);
        arguments->addOwnedPointer(larger);
    }
    sendMessage(DestinationIoBusNode::ADD_SOURCE, arguments);
}

void DestinationIoBus::doRemoveSource(SourceIoBusBase* source, uint64_t index, bool deleted) {
    // The generated removal takes the source out where it really is; the node is told that position.
    if (index >= getSourceCount() || getSourceAt(index) != source)
        index = getSourceIndex(source);
    if (index >= getSourceCount())
        return;
    EngineObjectNode* node = source != nullptr ? source->getNode() : nullptr;
    DestinationIoBusBase::doRemoveSource(source, index, deleted);
    if (!hasNode() || nodeManager() == nullptr)
        return;
    engine::Arguments* arguments = engine::Arguments::createWithInt(static_cast<int>(index));
    arguments->addNodePointer(node);
    if (mPlannedNodeSources > 0)
        --mPlannedNodeSources;
    sendMessage(DestinationIoBusNode::REMOVE_SOURCE, arguments);
}

void DestinationIoBus::doClearSources() {
    DestinationIoBusBase::doClearSources();
    if (hasNode() && nodeManager() != nullptr)
        mPlannedNodeSources = 0;
    // Sent also for an empty list; without a node the block is released unsent.
    sendMessage(DestinationIoBusNode::CLEAR_SOURCES, new engine::Arguments());
}

void DestinationIoBus::addInitialSourcesTo(DestinationIoBusNode* node) {
    for (uint64_t i = 0; i < getSourceCount(); ++i) {
        SourceIoBusBase* source = getSourceAt(i);
        node->addInitialSource(source != nullptr ? source->createEngineObjectNodeHierarchy() : nullptr);
    }
    mPlannedNodeSources = node->getSourceCount();
    mPlannedNodeRoom = std::max(DestinationIoBusNode::RESERVED_SOURCES, mPlannedNodeSources);
}

} // namespace mvr::core

/*
 * Tracks the block that the audio thread may write to, and builds such nodes in place for other
 * nodes. A new address arrives as message 1 and replaces the old one, whose block is given back
 * here; other messages go to the base class, which handles the watched flag.
 */
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"

#include "base/core/SharedMemory.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"

namespace mvr::core {

std::unique_ptr<EngineSharedMemoryHelperNode>
EngineSharedMemoryHelperNode::createEmbedded(EngineSharedMemoryHelper* helper, EngineObjectNode* owner,
                                             int forwardMessage) {
    if (helper == nullptr)
        return nullptr;
    std::unique_ptr<EngineSharedMemoryHelperNode> node(
        static_cast<EngineSharedMemoryHelperNode*>(helper->doCreateNode()));
    EngineObject::assignNodeCreatedInPlace(helper, node.get());
    node->setParentProcessable(owner);
    node->setForwardMessage(forwardMessage);
    return node;
}

void EngineSharedMemoryHelperNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != EngineSharedMemoryHelper::SET_ADDRESS) {
        EngineAnalysisHelperNode::onMessage(message, arguments);
        return;
    }
    if (arguments == nullptr || arguments->getCount() < 2)
        return;
    void* const address = arguments->getPointer(0);
    // Given back only when the address really changes: a block whose address is sent again is
    // still in use.
    if (mAddress != nullptr && mAddress != address && base::core::engineSharedMemoryClient.get() != nullptr)
        base::core::SharedMemoryClient::markAsNoLongerUsed(mAddress);
    mAddress = address;
    // A negative count becomes 0, since -1 cast to uint64_t would let any size pass the check in
    // getAddress.
    mAvailable = address != nullptr && arguments->getInt64(1) > 0 ? uint64_t(arguments->getInt64(1)) : 0;
}

void EngineSharedMemoryHelperNode::holdNodeOf(EngineSharedMemoryHelper* helper,
                                              HeldPartNode<EngineSharedMemoryHelperNode>& held) {
    // Emptied before the helper is asked for its node, so that the answer reflects the state after
    // the earlier hold has ended.
    held.reset();
    if (helper == nullptr)
        return;
    if (EngineObjectNode* existing = helper->getNode()) {
        held.reset(existing);
        return;
    }
    // Unlike in createEmbedded, no parent or forward number is set here.
    auto* made = new EngineSharedMemoryHelperNode(helper, helper->getAddress(), helper->getAvailableBytes());
    EngineObject::assignNodeCreatedInPlace(helper, made);
    held.reset(made, true);
}

} // namespace mvr::core

// The audio-thread half of a shared-memory readout location: the address of the record and the bytes
// that may be written from it. A producer asks `getAddress(bytes)` with the size of what it writes and gets
// null when that would not fit inside the block. Built on the object-manager thread (also embedded in
// another node); audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/EngineAnalysisHelperNode.h"
#include "src/main/model-cpp/routing/PartNodes.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

class EngineSharedMemoryHelper;

class alignas(64) EngineSharedMemoryHelperNode : public EngineAnalysisHelperNode {
public:
    EngineSharedMemoryHelperNode(EngineObject const* helper, void* address, uint64_t available)
        : EngineAnalysisHelperNode(helper), mAddress(address), mAvailable(address ? available : 0) {}

    // The node of `helper` built in place for the node `owner` that embeds it (none without a helper):
    // registered as the helper's node, its address resolved, and a change of the watched flag passed on
    // to `owner` as message `forwardMessage`. Object-manager thread.
    static std::unique_ptr<EngineSharedMemoryHelperNode> createEmbedded(EngineSharedMemoryHelper* helper,
                                                                        EngineObjectNode* owner, int forwardMessage);

    // The node of `helper` for the value or voice node that uses it, in `held`: the helper's own node,
    // taken from the helper while held there; one that another node built in place, referred to; or one
    // built in place here when the helper has none. Object-manager thread.
    static void holdNodeOf(EngineSharedMemoryHelper* helper, HeldPartNode<EngineSharedMemoryHelperNode>& held);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // The record, when `bytes` fit from it to the end of its block; else null.
    void* getAddress(uint64_t bytes) const { return mAddress != nullptr && bytes <= mAvailable ? mAddress : nullptr; }
    bool hasAddress() const { return mAddress != nullptr; }
    // Bytes that may be written from the address (0 without one).
    uint64_t getAvailableBytes() const { return mAvailable; }

private:
    void* mAddress;
    uint64_t mAvailable;
};

} // namespace mvr::core

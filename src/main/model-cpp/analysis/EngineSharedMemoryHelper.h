// Where a readout of the engine lives in the application's shared memory: the application allocates a
// block and sets its id here; the helper resolves the id to the block's data and hands the address to its
// node, which the producing node asks on the audio thread. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/EngineSharedMemoryHelperBase.h"

namespace mvr::core {

class EngineSharedMemoryHelper : public EngineSharedMemoryHelperBase {
public:
    // Model to node, after the analysis helper's 0: 1 pointer to the new record (or null), int64 bytes that
    // may be written from it.
    static constexpr unsigned int SET_ADDRESS = 1;

    EngineSharedMemoryHelper() = default;
    ~EngineSharedMemoryHelper() override;

    void doSetSharedMemoryId(int32_t sharedMemoryId) override;
    EngineObjectNode* doCreateNode() override;
    // The engine has stopped: the block is released and forgotten.
    void onMessageFromAncestor(pindra::core::MessageId* id, void* data) override;

    // The block's data, resolved on first use; null without a client, with the id -1 or an id whose block
    // does not lie inside its chunk.
    void* getAddress();
    // Bytes from the address to the end of its chunk (0 without an address).
    uint64_t getAvailableBytes();

private:
    void resolve();
    // Marks the held block no longer used (while the client exists) and forgets it.
    void release();
    void forget();

    void* mAddress = nullptr;
    uint64_t mAvailable = 0;
    bool mResolved = false;
};

} // namespace mvr::core

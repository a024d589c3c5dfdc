/*
 * Looks up the memory block of the current id when it is first needed and keeps the address and
 * byte count, so the getters and doCreateNode() share one lookup. A new id drops the kept result;
 * if a node exists, the block is looked up again at once and sent to it.
 */
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelper.h"

#include "base/core/SharedMemory.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"

namespace mvr::core {

EngineSharedMemoryHelper::~EngineSharedMemoryHelper() {
    release();
}

void EngineSharedMemoryHelper::release() {
    // With no client left there is nobody to notify, so the address is just forgotten.
    if (mAddress != nullptr && base::core::engineSharedMemoryClient.get() != nullptr)
        base::core::SharedMemoryClient::markAsNoLongerUsed(mAddress);
    mAddress = nullptr;
    mAvailable = 0;
    mResolved = false;
}

void EngineSharedMemoryHelper::resolve() {
    if (mResolved)
        return;
    mAddress = MavroDocument::resolveSharedMemory(getSharedMemoryId(), 0, &mAvailable);
    // Only a found block ends the search; after a null result the next call looks again.
    mResolved = mAddress != nullptr;
}

void* EngineSharedMemoryHelper::getAddress() {
    resolve();
    return mAddress;
}

uint64_t EngineSharedMemoryHelper::getAvailableBytes() {
    resolve();
    return mAvailable;
}

void EngineSharedMemoryHelper::doSetSharedMemoryId(int32_t sharedMemoryId) {
    EngineSharedMemoryHelperBase::doSetSharedMemoryId(sharedMemoryId);
    // Without a node this object gives the block back itself, and the next getter or
    // doCreateNode() resolves the new id.
    if (!hasNode()) {
        release();
        return;
    }
    // The node releases the old block when it takes the new address.
    mAddress = nullptr;
    mAvailable = 0;
    mResolved = false;
    {
        resolve();
        sendMessage(SET_ADDRESS, engine::Arguments::createWithPointer(mAddress)->addInt64(int64_t(mAvailable)));
    }
}

void EngineSharedMemoryHelper::doSetShouldBeUpdatedByEngine(bool updated) {
    EngineSharedMemoryHelperBase::doSetShouldBeUpdatedByEngine(updated);
    sendMessage(SET_SHOULD_BE_UPDATED, engine::Arguments::createWithBool(updated));
}

EngineObjectNode* EngineSharedMemoryHelper::doCreateNode() {
    resolve();
    return new EngineSharedMemoryHelperNode(this, mAddress, mAvailable);
}

} // namespace mvr::core

#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"

#include "base/core/SharedMemory.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/analysis/AnalysisAtom.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"

namespace mvr::core {

EngineSharedMemoryHelper::~EngineSharedMemoryHelper() {
    release();
}

void EngineSharedMemoryHelper::release() {
    if (mAddress != nullptr && base::core::engineSharedMemoryClient.get() != nullptr)
        base::core::SharedMemoryClient::markAsNoLongerUsed(mAddress);
    forget();
}

void EngineSharedMemoryHelper::resolve() {
    if (mResolved)
        return;
    // The block is given back with an atomic AND on its header (release, and the node's markAsNoLongerUsed).
    mAddress = MavroDocument::resolveSharedMemory(getSharedMemoryId(), 0, &mAvailable, true);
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

void EngineSharedMemoryHelper::forget() {
    mAddress = nullptr;
    mAvailable = 0;
    mResolved = false;
}

void EngineSharedMemoryHelper::doSetSharedMemoryId(int32_t sharedMemoryId) {
    EngineSharedMemoryHelperBase::doSetSharedMemoryId(sharedMemoryId);
    if (!hasNode()) {
        // Nobody writes to the old block any more; a node made later resolves the new id.
        release();
        return;
    }
    // The node releases the old block when it takes the new address.
    forget();
    resolve();
    sendMessage(SET_ADDRESS, engine::Arguments::createWithPointer(mAddress)->addInt64(int64_t(mAvailable)));
    if (auto* atom = dynamic_cast<AnalysisAtom*>(getParent()))
        atom->afterHelperAddressChanged();
}

void EngineSharedMemoryHelper::onMessageFromAncestor(pindra::core::MessageId* id, void* data) {
    EngineSharedMemoryHelperBase::onMessageFromAncestor(id, data);
    // Sent before the document drops its shared-memory client: the application may reuse the block.
    if (id == &MavroDocument::AFTER_ENGINE_STOPPED_MESSAGE_ID)
        release();
}

EngineObjectNode* EngineSharedMemoryHelper::doCreateNode() {
    resolve();
    return new EngineSharedMemoryHelperNode(this, mAddress, mAvailable);
}

} // namespace mvr::core

// The document root's life at run time: its root node, its two-phase deletion and what runs after it.
#include "src/main/model-cpp/document/MavroDocument.h"

#include "base/core/SharedMemory.h"
#include "base/core/StandardStreams.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "stretch/ElastiqueInstanceCache.h"

#include <vector>

namespace mvr::core {

pindra::core::MessageId MavroDocument::AFTER_ENGINE_STOPPED_MESSAGE_ID;

MavroDocument::MavroDocument() = default;

MavroDocument::~MavroDocument() {
    base::core::getOut()->writeLine("Project deleted");
    // The client holds the buffer too: it must stop asking a document that is gone.
    if (mRequestBuffer) {
        mRequestBuffer->removeFromClient();
        mRequestBuffer = nullptr;
    }
}

EngineObjectNode* MavroDocument::doCreateNode() {
    // The first node creates the cache and reads all four reserved counts from the model. A count
    // changed later reaches the cache through the doSet methods below, so a new kind of count
    // needs a line in both places.
    if (!mElastiqueCache) {
        mElastiqueCache = std::make_unique<ElastiqueInstanceCache>();
        mElastiqueCache->setReservedElastiqueInstances(getElastiqueTrackCount());
        mElastiqueCache->setReservedElastiqueProInstances(getElastiqueProTrackCount());
        mElastiqueCache->setReservedElastiqueEcoInstances(getElastiqueEcoTrackCount());
        mElastiqueCache->setReservedElastiqueSoloInstances(getElastiqueSoloTrackCount());
    }
    // Over-aligned: the allocation is on a 64-byte boundary.
    return new MavroDocumentNode(this);
}

void MavroDocument::doSetElastiqueTrackCount(int32_t count) {
    // The base class is called whether or not a cache exists: before the first node there is
    // nothing to update here, and doCreateNode picks the count up through the getter.
    MavroDocumentBase::doSetElastiqueTrackCount(count);
    if (mElastiqueCache)
        mElastiqueCache->setReservedElastiqueInstances(count);
}

void MavroDocument::doSetElastiqueProTrackCount(int32_t count) {
    MavroDocumentBase::doSetElastiqueProTrackCount(count);
    if (mElastiqueCache)
        mElastiqueCache->setReservedElastiqueProInstances(count);
}

void MavroDocument::doSetElastiqueEcoTrackCount(int32_t count) {
    MavroDocumentBase::doSetElastiqueEcoTrackCount(count);
    if (mElastiqueCache)
        mElastiqueCache->setReservedElastiqueEcoInstances(count);
}

void MavroDocument::doSetElastiqueSoloTrackCount(int32_t count) {
    MavroDocumentBase::doSetElastiqueSoloTrackCount(count);
    if (mElastiqueCache)
        mElastiqueCache->setReservedElastiqueSoloInstances(count);
}

void* MavroDocument::locatePerformanceRecord() {
    EngineSharedMemoryHelper* helper = getEngineSharedMemoryHelper();
    if (helper == nullptr)
        return nullptr;
    // The helper caches the address; the whole record must fit behind it, or nothing is written.
    void* address = helper->getAddress();
    // A segment shorter than SIZE gives null, just like a missing helper or address; the root node
    // then skips its record and carries on.
    return address != nullptr && helper->getAvailableBytes() >= MavroDocumentNode::PerformanceRecord::SIZE ? address
                                                                                                           : nullptr;
}

void MavroDocument::afterCreateNode(EngineObjectNode* node) {
    // Bound before the node runs: from its first chunk the record reaches the application.
    if (auto* root = dynamic_cast<MavroDocumentNode*>(node))
        root->setPerformanceRecord(locatePerformanceRecord());
    // Descendants are gathered first and notified afterwards. Those that are not engine objects,
    // or have no node, are skipped; the node variable in the loop is the descendant's and hides
    // the root passed in.
    std::vector<pindra::core::ModelObject*> descendants;
    getDescendants(descendants, false);
    for (pindra::core::ModelObject* descendant : descendants) {
        auto* object = dynamic_cast<EngineObject*>(descendant);
        if (EngineObjectNode* node = object ? object->getNode() : nullptr)
            node->afterDocumentNodeCreated(object);
    }
}

// The unchecked cast holds because doCreateNode makes no other node type for this class; without a
// node the result is null.
MavroDocumentNode* MavroDocument::getDocumentNode() const {
    return static_cast<MavroDocumentNode*>(getNode());
}

bool MavroDocument::beforeDestruction() {
    callAboutToRemoveFromAncestor(true);
    base::core::getOut()->writeLine("Scheduling project delete");
    return EngineObject::beforeDestruction();
}

void MavroDocument::deleteObject() const {
    base::core::getOut()->writeLine("Deleting project");
    // The runnable is moved into a local because the member dies with the document. After the
    // delete nothing may touch the object, so the last lines use only the local.
    std::unique_ptr<pindra::core::Runnable> runnable = std::move(mRunnableAfterDeletion);
    delete this;
    if (runnable)
        runnable->run();
}

// Takes ownership. A runnable set earlier is destroyed without being run, and null cancels it.
void MavroDocument::setRunnableToRunAfterDocumentIsDeleted(pindra::core::Runnable* runnable) {
    mRunnableAfterDeletion.reset(runnable);
}

void MavroDocument::afterEngineStopped() {
    // Descendants are told while the shared memory client is still set; the global is cleared only
    // once the send has returned.
    sendMessageToDescendants(&AFTER_ENGINE_STOPPED_MESSAGE_ID, nullptr);
    base::core::engineSharedMemoryClient = nullptr;
}

} // namespace mvr::core

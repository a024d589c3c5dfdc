#include "app/engine/EngineDocumentObjectManager.h"

#include "app/engine/EngineConfigurationClient.h"
#include "app/engine/EngineConfigurationObjectManager.h"
#include "app/engine/EngineDocumentClient.h"
#include "app/engine/MavroEngine.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "stretch/ElastiqueInstanceCache.h"

#include <iostream>

namespace mvr::core {

base::core::SmartPtr<EngineDocumentObjectManager>
EngineDocumentObjectManager::create(EngineDocumentClient* client, MavroDocument* root,
                                    pindra::core::EventDrivenThread* thread) {
    base::core::SmartPtr<EngineDocumentObjectManager> manager(new EngineDocumentObjectManager);
    manager->initEngineDocumentObjectManager(client, root, thread);
    return manager;
}

EngineDocumentObjectManager::~EngineDocumentObjectManager() {
    NodeManager::setEnginePresent(false);
}

void EngineDocumentObjectManager::initEngineDocumentObjectManager(EngineDocumentClient* client, MavroDocument* root,
                                                                  pindra::core::EventDrivenThread* thread) {
    mClient = client;
    mDocument = root;
    if (client != nullptr && client->getConfigurationClient() != nullptr)
        mConfigurationObjectManager =
            dynamic_cast<EngineConfigurationObjectManager*>(client->getConfigurationClient()->getObjectManager());
    init(root, thread);
}

void EngineDocumentObjectManager::initEngineDocumentObjectManager(EngineDocumentClient* client, MavroDocument* root) {
    mClient = client;
    mDocument = root;
    if (client != nullptr && client->getConfigurationClient() != nullptr)
        mConfigurationObjectManager =
            dynamic_cast<EngineConfigurationObjectManager*>(client->getConfigurationClient()->getObjectManager());
    init(root);
}

NodeManager* EngineDocumentObjectManager::getNodeManager(bool) const {
    return NodeManager::isEnginePresent() ? NodeManager::getCurrent() : nullptr;
}

void EngineDocumentObjectManager::openChangeSet() {
    if (mChangeSetOpen || mEngine == nullptr)
        return;
    NodeManager* nodeManager = mEngine->getNodeManager();
    NodeManager::setCurrent(nodeManager);
    nodeManager->beginChange();
    mChangeSetOpen = true;
}

void EngineDocumentObjectManager::commitChangeSet() {
    if (!mChangeSetOpen)
        return;
    // Cleared before the commit: applying at once on this thread must not see a set that is no longer open.
    mChangeSetOpen = false;
    NodeManager* nodeManager = mEngine->getNodeManager();
    NodeManager::setCurrent(nullptr);
    nodeManager->endChange();
}

void EngineDocumentObjectManager::initEngine(MavroEngine* engine) {
    mEngine = engine;
    openChangeSet();
    mEngineAttached = true;
    NodeManager::setEnginePresent(true);
}

void EngineDocumentObjectManager::beginEngineChange() {
    openChangeSet();
}

void EngineDocumentObjectManager::endEngineChange() {
    commitChangeSet();
}

void EngineDocumentObjectManager::flushEngineOutput() {
    if (mClient != nullptr)
        mClient->emptyBufferIntoQueue(nullptr);
}

void EngineDocumentObjectManager::shutdownEngine() {
    base::core::LockGuard guard(mLock);
    mShutDown = true;
}

bool EngineDocumentObjectManager::isShutDown() const {
    base::core::LockGuard guard(mLock);
    return mShutDown;
}

bool EngineDocumentObjectManager::isObjectManagerThread() const {
    if (!mEngineAttached)
        return true;
    return DefaultObjectManager::isObjectManagerThread();
}

void EngineDocumentObjectManager::beginCompositeChange() {
    if (mConfigurationObjectManager != nullptr)
        mConfigurationObjectManager->beginCompositeChange();
    if (mEngineAttached)
        openChangeSet();
    DefaultObjectManager::beginCompositeChange();
}

void EngineDocumentObjectManager::endCompositeChange() {
    DefaultObjectManager::endCompositeChange();
    // Only the outermost end commits: an inner end would leave the rest of the outer change without an
    // open change set, and whatever it queued would be lost or land nowhere.
    if (mEngineAttached && !isPerformingCompositeChange())
        commitChangeSet();
    if (mConfigurationObjectManager != nullptr)
        mConfigurationObjectManager->endCompositeChange();
}

bool EngineDocumentObjectManager::isInvariantCheckEnabled() {
    return shouldCheckDocumentInvariants();
}

void EngineDocumentObjectManager::onIdle() {
    base::core::LockGuard guard(mLock);
    if (!mEngineAttached || mShutDown)
        return;
    beginCompositeChange();
    mEngine->getNodeManager()->processNodeToComponentQueue();
    mEngine->checkIoDeviceResponding(mDocument);
    // Converters and message arguments the audio thread had to allocate for itself, first time only.
    RootGenericModule::reportRealtimeMisses();
    // Kit instances the stretch tasks took are made again here, ahead of the next voice that needs one, and
    // what a lowered reservation gave up is destroyed; a stretch task that found none made is reported.
    if (ElastiqueInstanceCache* cache = ElastiqueInstanceCache::getInstance()) {
        cache->topUp();
        cache->reportMisses(std::cerr);
    }
    endCompositeChange();
}

bool EngineDocumentObjectManager::shouldCheckDocumentInvariants() noexcept {
    return mvr::core::shouldCheckDocumentInvariants();
}

void EngineDocumentObjectManager::setShouldCheckDocumentInvariants(bool check) noexcept {
    mvr::core::setShouldCheckDocumentInvariants(check);
}

} // namespace mvr::core

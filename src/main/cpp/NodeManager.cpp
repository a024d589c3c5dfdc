#include "src/main/cpp/NodeManager.h"

#include "base/core/Assert.h"
#include "base/core/TemporaryAllocator.h"
#include "pindra/core/ObjectManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/DeleteEngineObjectListener.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace mvr::core {

namespace {

// The place the argument checks have always named, so that their reports read the same.
constexpr char const* CHECK_SOURCE = "src/main/cpp/NodeManager";

// False (after reporting, which stops the process while checks are enabled) when the argument is bad.
bool checkArgument(bool valid, char const* condition, char const* message, int line) {
    if (valid)
        return true;
    if (base::core::ARE_ASSERTIONS_ENABLED)
        base::core::releaseCheckFailed(base::core::String(condition), base::core::String(message), CHECK_SOURCE, line);
    return false;
}

// Waiting for the other side of a ring or of the applying flag: spin a little, then yield, then sleep in
// steps that grow to a millisecond.
void backOff(unsigned attempt) {
    if (attempt < 64) {
        base::core::detail::cpuRelax();
    } else if (attempt < 128) {
        sched_yield();
    } else {
        long const microseconds = std::min<long>(1000, 10L << std::min<unsigned>(attempt - 128, 7));
        timespec pause{0, microseconds * 1000};
        nanosleep(&pause, nullptr);
    }
}

std::atomic<bool> checkDocumentInvariants{false};

} // namespace

NodeManager* NodeManager::sCurrent = nullptr;
bool NodeManager::sEnginePresent = false;
std::atomic<NodeManager*> NodeManager::sInstance{nullptr};

bool shouldCheckDocumentInvariants() {
    return checkDocumentInvariants.load(std::memory_order_relaxed);
}

void setShouldCheckDocumentInvariants(bool shouldCheck) {
    checkDocumentInvariants.store(shouldCheck, std::memory_order_relaxed);
}

// ---- records ----

NodeManager::NodeQueueEntry::~NodeQueueEntry() {
    delete arguments;
    // Only a record destroyed unapplied still holds its list (object-manager thread).
    delete childStorage;
}

void* NodeManager::NodeQueueEntry::operator new(size_t size) {
    return base::core::TemporaryAllocator::allocate(size);
}

void NodeManager::NodeQueueEntry::operator delete(void* block) noexcept {
    base::core::TemporaryAllocator::release(sizeof(NodeQueueEntry), block);
}

NodeManager::ReturnMessage::~ReturnMessage() {
    delete arguments;
}

void* NodeManager::ReturnMessage::operator new(size_t size) {
    return base::core::TemporaryAllocator::allocate(size);
}

void NodeManager::ReturnMessage::operator delete(void* block) noexcept {
    base::core::TemporaryAllocator::release(sizeof(ReturnMessage), block);
}

NodeManager::ChangeSet::~ChangeSet() {
    for (uint32_t i = 0; i < mSize; ++i)
        delete mEntries[i];
    if (mEntries)
        base::core::TemporaryAllocator::release(mCapacity * sizeof(NodeQueueEntry*), mEntries);
}

void* NodeManager::ChangeSet::operator new(size_t size) {
    return base::core::TemporaryAllocator::allocate(size);
}

void NodeManager::ChangeSet::operator delete(void* block) noexcept {
    base::core::TemporaryAllocator::release(sizeof(ChangeSet), block);
}

void NodeManager::ChangeSet::append(NodeQueueEntry* entry) {
    if (mSize == mCapacity) {
        uint32_t const capacity = mCapacity == 0 ? 4 : mCapacity * 2;
        auto** entries = static_cast<NodeQueueEntry**>(
            base::core::TemporaryAllocator::allocate(capacity * sizeof(NodeQueueEntry*)));
        if (mSize != 0)
            std::memcpy(entries, mEntries, mSize * sizeof(NodeQueueEntry*));
        if (mEntries)
            base::core::TemporaryAllocator::release(mCapacity * sizeof(NodeQueueEntry*), mEntries);
        mEntries = entries;
        mCapacity = capacity;
    }
    mEntries[mSize++] = entry;
}

// ---- life ----

NodeManager::NodeManager(engine::Engine* engine, pindra::core::ObjectManager* objectManager)
    : mEngine(engine), mObjectManager(objectManager) {
    mObjectsAwaitingDeletion.reserve(256);
    sInstance.store(this, std::memory_order_release);
}

NodeManager::~NodeManager() {
    NodeManager* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    if (sCurrent == this)
        sCurrent = nullptr;
    delete mOpenSet;
    void* entry;
    while (mChangeSets.tryPop(entry))
        delete static_cast<ChangeSet*>(entry);
    while (mReturnMessages.tryPop(entry))
        delete static_cast<ReturnMessage*>(entry);
    freeRetiredBlocks();
}

// ---- model to nodes ----

void NodeManager::beginChange() {
    // Records queued outside a change have no change to be discarded with: they stay for the next commit.
    if (mChangeOpen) {
        delete mOpenSet;
        mOpenSet = nullptr;
    }
    if (mOpenSet == nullptr)
        mOpenSet = new ChangeSet;
    mChangeOpen = true;
}

void NodeManager::endChange() {
    std::vector<std::function<void()>> beforeEnd;
    beforeEnd.swap(mBeforeEndChange);
    for (auto& function : beforeEnd)
        function();

    ChangeSet* set = mOpenSet;
    mOpenSet = nullptr;
    mChangeOpen = false;
    if (set != nullptr && set->isEmpty()) {
        delete set;
        set = nullptr;
    }
    if (set != nullptr)
        commit(set);
    if (isDrainedByAudioThread())
        return;
    applyCommittedSetsHere();
    if (hasAudioCallbackThreadDied()) {
        // What the model objects send while reacting goes out with a set of its own, applied at once; the
        // messages their nodes send back then wait for the next change.
        beginChange();
        processNodeToComponentQueue();
        set = mOpenSet;
        mOpenSet = nullptr;
        mChangeOpen = false;
        if (set->isEmpty())
            delete set;
        else
            commit(set);
        applyCommittedSetsHere();
    }
}

void NodeManager::commit(ChangeSet* set) {
    // The ring refuses a set when it is full instead of overwriting one that is not applied yet; then
    // the set waits for the audio thread, or is applied here once nothing drains the ring any more.
    for (unsigned attempt = 0; !mChangeSets.push(set); ++attempt) {
        if (!isDrainedByAudioThread())
            applyCommittedSetsHere();
        else
            backOff(attempt);
    }
}

NodeManager::NodeQueueEntry* NodeManager::newEntry(NodeQueueEntryType kind, engine::Processable* target) {
    if (mOpenSet == nullptr)
        mOpenSet = new ChangeSet;
    std::unique_ptr<NodeQueueEntry> entry(new NodeQueueEntry);
    entry->kind = kind;
    entry->target = target;
    mOpenSet->append(entry.get());
    return entry.release();
}

void NodeManager::queueAddChildNode(EngineObjectNode* parent, unsigned int memberId, EngineObjectNode* child,
                                    unsigned long index) {
    if (!checkArgument(parent != nullptr, "parent != nullptr", "parent cannot be null", 71) ||
        !checkArgument(child != nullptr, "child != nullptr", "child cannot be null", 72) ||
        !checkArgument(parent != child, "parent != child", "Cannot add node as child to itself", 73))
        return;
    NodeQueueEntry* entry = newEntry(AddChildNode, parent);
    entry->id = memberId;
    entry->child = child;
    entry->index = index;
    if (NodeChildContainerBase* container = parent->getChildContainerForChanges(memberId))
        entry->childStorage = container->planAdd();
}

void NodeManager::queueRemoveChildNode(EngineObjectNode* parent, unsigned int memberId, EngineObjectNode* child,
                                       unsigned long index) {
    if (!checkArgument(parent != nullptr, "parent != nullptr", "parent cannot be null", 82) ||
        !checkArgument(child != nullptr, "child != nullptr", "child cannot be null", 83) ||
        !checkArgument(parent != child, "parent != child", "Cannot remove node as child from itself", 84))
        return;
    NodeQueueEntry* entry = newEntry(RemoveChildNode, parent);
    entry->id = memberId;
    entry->child = child;
    entry->index = index;
    if (NodeChildContainerBase* container = parent->getChildContainerForChanges(memberId))
        container->planRemove();
}

void NodeManager::queueClearChildNodes(EngineObjectNode* parent, unsigned int memberId) {
    if (!checkArgument(parent != nullptr, "parent != nullptr", "parent cannot be null", 92))
        return;
    newEntry(ClearChildNodes, parent)->id = memberId;
    if (NodeChildContainerBase* container = parent->getChildContainerForChanges(memberId))
        container->planClear();
}

void NodeManager::sendMessageToNode(engine::Processable* node, unsigned int messageId, engine::Arguments* arguments) {
    std::unique_ptr<engine::Arguments> owned(arguments);
    if (!checkArgument(node != nullptr, "node != nullptr", "node cannot be null", 101))
        return;
    NodeQueueEntry* entry = newEntry(Message, node);
    entry->id = messageId;
    entry->arguments = owned.release();
}

void NodeManager::queueDeleteNode(EngineObject* object, EngineObjectNode* node) {
    if (!checkArgument(object != nullptr, "engineObject != nullptr", "engineObject cannot be null", 109) ||
        !checkArgument(node != nullptr, "node != nullptr", "node cannot be null", 110))
        return;
    mObjectsAwaitingDeletion.push_back(object);
    newEntry(DeleteNode, node);
}

// ---- applying ----

void NodeManager::processQueue() {
    bool idle = false;
    if (!mApplying.compare_exchange_strong(idle, true, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    drainChangeSetRing();
    mApplying.store(false, std::memory_order_release);
}

void NodeManager::applyCommittedSetsHere() {
    for (unsigned attempt = 0;; ++attempt) {
        bool idle = false;
        if (mApplying.compare_exchange_weak(idle, true, std::memory_order_acquire, std::memory_order_relaxed))
            break;
        backOff(attempt);
    }
    mApplyingOnCommittingThread = true;
    drainChangeSetRing();
    mApplyingOnCommittingThread = false;
    mApplying.store(false, std::memory_order_release);
}

void NodeManager::drainChangeSetRing() {
    void* entry;
    while (mChangeSets.tryPop(entry)) {
        auto* set = static_cast<ChangeSet*>(entry);
        apply(*set);
        delete set;
    }
}

void NodeManager::apply(ChangeSet& set) {
    for (size_t i = 0; i < set.size(); ++i) {
        NodeQueueEntry& entry = *set.at(i);
        auto* node = static_cast<EngineObjectNode*>(entry.target);
        switch (entry.kind) {
        case AddChildNode:
            if (entry.childStorage != nullptr) {
                if (NodeChildContainerBase* container = node->getChildContainerForChanges(entry.id))
                    container->adoptStorage(entry.childStorage->children);
                retireBlock(entry.childStorage);
                entry.childStorage = nullptr;
            }
            node->addChildNode(entry.id, entry.child, entry.index);
            break;
        case RemoveChildNode:
            node->removeChildNode(entry.id, entry.child, entry.index);
            break;
        case ClearChildNodes:
            node->clearChildNodes(entry.id);
            break;
        case Message:
            // The receiver owns what the message hands over, whatever it does with it; only a message
            // that is never applied still deletes its objects.
            if (entry.arguments != nullptr)
                entry.arguments->handOverOwnedPointers();
            entry.target->onMessage(entry.id, entry.arguments);
            break;
        case DeleteNode:
            node->beforeDeletion();
            pushDeletedNode(node);
            break;
        default:
            break;
        }
    }
}

void NodeManager::retire(RetiredBlock* block) {
    if (NodeManager* manager = getInstance())
        manager->retireBlock(block);
    else
        delete block;
}

void NodeManager::retireBlock(RetiredBlock* block) {
    if (mApplyingOnCommittingThread) {
        delete block;
        return;
    }
    if (mRetiredBlocks.push(block))
        return;
    // One change can give up more blocks than the ring holds (thousands of removals): the rest wait on the
    // list, which takes any number without allocating.
    RetiredBlock* head = mOverflowingRetiredBlocks.load(std::memory_order_relaxed);
    do {
        block->mNextRetired = head;
    } while (!mOverflowingRetiredBlocks.compare_exchange_weak(head, block, std::memory_order_release,
                                                              std::memory_order_relaxed));
}

void NodeManager::freeRetiredBlocks() {
    void* block;
    while (mRetiredBlocks.tryPop(block))
        delete static_cast<RetiredBlock*>(block);
    // The overflow came after what the ring held; oldest first, as the ring gives them.
    RetiredBlock* newest = mOverflowingRetiredBlocks.exchange(nullptr, std::memory_order_acquire);
    RetiredBlock* oldest = nullptr;
    while (newest != nullptr) {
        RetiredBlock* next = newest->mNextRetired;
        newest->mNextRetired = oldest;
        oldest = newest;
        newest = next;
    }
    while (oldest != nullptr) {
        RetiredBlock* next = oldest->mNextRetired;
        delete oldest;
        oldest = next;
    }
}

void NodeManager::pushDeletedNode(EngineObjectNode* node) {
    if (mDeletedNodes.push(node))
        return;
    // 65,536 retired nodes wait for the object-manager thread. Applying there, keep the node aside; on
    // the audio thread wait for the object-manager thread's next idle tick to make room.
    if (mApplyingOnCommittingThread) {
        mOverflowingDeletedNodes.push_back(node);
        return;
    }
    for (unsigned attempt = 0; !mDeletedNodes.push(node); ++attempt)
        backOff(attempt);
}

// ---- nodes to model ----

void NodeManager::sendMessageToComponent(EngineObject* object, unsigned int messageId, engine::Arguments* arguments) {
    std::unique_ptr<engine::Arguments> owned(arguments);
    if (!checkArgument(object != nullptr, "object != nullptr", "object cannot be null", 134))
        return;
    auto* message = new ReturnMessage;
    message->target = object;
    message->id = messageId;
    message->arguments = owned.release();
    if (!mReturnMessages.push(message))
        delete message;
}

bool NodeManager::isAwaitingDeletion(EngineObject const* object) const {
    return std::find(mObjectsAwaitingDeletion.begin(), mObjectsAwaitingDeletion.end(), object) !=
           mObjectsAwaitingDeletion.end();
}

bool NodeManager::isAwaitingDeletionOrBelowOne(EngineObject const* object) const {
    if (mObjectsAwaitingDeletion.empty())
        return false;
    for (pindra::core::ModelObject const* o = object; o != nullptr; o = o->getParent()) {
        for (EngineObject const* awaiting : mObjectsAwaitingDeletion) {
            if (static_cast<pindra::core::ModelObject const*>(awaiting) == o)
                return true;
        }
    }
    return false;
}

void NodeManager::processNodeToComponentQueue() {
    // The retired nodes are taken first: every message such a node sent went into the queue before the
    // node went on the ring, so all of them are dropped below while their objects are still listed.
    freeRetiredBlocks();
    std::vector<EngineObjectNode*> retired;
    retired.swap(mOverflowingDeletedNodes);
    void* entry;
    while (mDeletedNodes.tryPop(entry))
        retired.push_back(static_cast<EngineObjectNode*>(entry));

    try {
        while (mReturnMessages.tryPop(entry)) {
            std::unique_ptr<ReturnMessage> message(static_cast<ReturnMessage*>(entry));
            if (!isAwaitingDeletionOrBelowOne(message->target))
                message->target->onMessage(message->id, message->arguments);
        }
    } catch (...) {
        // The exception goes on to the event thread; the nodes are finished at the next delivery.
        mOverflowingDeletedNodes.insert(mOverflowingDeletedNodes.begin(), retired.begin(), retired.end());
        throw;
    }

    if (retired.empty())
        return;
    struct DeletingPhase {
        DeletingPhase() { EngineObject::beginDeleting(); }
        ~DeletingPhase() { EngineObject::endDeleting(); }
    } phase;
    for (EngineObjectNode* node : retired)
        finishDeletion(node);
}

void NodeManager::finishDeletion(EngineObjectNode* node) {
    EngineObject* object = node->getModelObjectForNodeManager();
    auto awaiting = std::find(mObjectsAwaitingDeletion.begin(), mObjectsAwaitingDeletion.end(), object);
    if (awaiting != mObjectsAwaitingDeletion.end())
        mObjectsAwaitingDeletion.erase(awaiting);
    if (object->isDestructionDeferred()) {
        std::vector<DeleteEngineObjectListener*> listeners = mDeleteListeners;
        for (DeleteEngineObjectListener* listener : listeners) {
            if (!listener->willDeleteEngineObject(object))
                removeDeleteEngineObjectListener(listener);
        }
        object->deleteObject();
    } else {
        // Retired by deleteEngineObjectNode: the object stays and may get a new node.
        object->nodeRetired(node);
    }
    delete node;
}

// ---- the rest ----

void NodeManager::runBeforeEndChange(std::function<void()>&& function) {
    if (mObjectManager != nullptr)
        mObjectManager->runAtEndOfCurrentAction(std::move(function));
    else
        mBeforeEndChange.push_back(std::move(function));
}

void NodeManager::addDeleteEngineObjectListener(DeleteEngineObjectListener* listener) {
    mDeleteListeners.push_back(listener);
}

void NodeManager::removeDeleteEngineObjectListener(DeleteEngineObjectListener* listener) {
    auto found = std::find(mDeleteListeners.begin(), mDeleteListeners.end(), listener);
    if (found != mDeleteListeners.end())
        mDeleteListeners.erase(found);
}

void NodeManager::setAudioThreadDrains(bool drains) {
    mAudioThreadDrains.store(drains, std::memory_order_release);
}

void NodeManager::audioCallbackThreadDied() {
    mAudioThreadDied.store(true, std::memory_order_release);
}

bool NodeManager::isObjectManagerThread() const {
    return mObjectManager != nullptr && mObjectManager->isObjectManagerThread();
}

} // namespace mvr::core

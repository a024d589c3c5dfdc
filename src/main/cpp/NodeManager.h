// The only road between the model objects (the "Object Manager" thread) and their nodes (the audio thread).
//
// Model to nodes: between beginChange and endChange the object-manager thread appends records (child
// changes, messages, node deletions) to the open change set; endChange commits the set to the change-set
// ring, which the audio thread drains at the start of every chunk (processQueue), applying the sets in
// commit order. While no audio thread drains the ring (no device runs the engine, or its thread died) the
// committing thread applies each set itself, never while the audio thread may be applying.
// Nodes to model: any engine thread pushes return messages; the object-manager thread delivers them and
// finishes the deletions of nodes that came back on the deletion ring (processNodeToComponentQueue).
// One node manager per engine, created and destroyed with it on the object-manager thread. Records, sets
// and messages come from the lock-free block pools; the audio thread neither locks nor allocates here.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Object.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class Arguments;
class Engine;
class Processable;
} // namespace engine

namespace pindra::core {
class ObjectManager;
} // namespace pindra::core

namespace mvr::core {

class DeleteEngineObjectListener;
class EngineObject;
class EngineObjectNode;

// A block that the applying thread is done with (a replaced child list, replaced processors): it goes
// back to the object-manager thread, which destroys it, so that the audio thread frees nothing.
class RetiredBlock {
public:
    virtual ~RetiredBlock() = default;

private:
    friend class NodeManager;
    // The link of the node manager's overflow list, for a block that found the retired-block ring full.
    RetiredBlock* mNextRetired = nullptr;
};

// A node's child list of one child type.
struct ChildList final : RetiredBlock {
    std::vector<EngineObjectNode*> children;
};

class NodeManager : public base::core::NonCopyable, public base::core::NonMovable {
public:
    static constexpr int QUEUE_SIZE = 65536;

    enum NodeQueueEntryType : int32_t {
        AddChildNode = 0,
        RemoveChildNode = 1,
        ClearChildNodes = 2,
        Message = 3,
        DeleteNode = 4,
    };

    // One change; owns its argument block.
    struct NodeQueueEntry {
        engine::Processable* target = nullptr;
        EngineObjectNode* child = nullptr;
        // The child type for child changes, the message id for messages.
        uint32_t id = 0;
        uint64_t index = 0;
        NodeQueueEntryType kind = AddChildNode;
        engine::Arguments* arguments = nullptr;
        // Add records only: a larger list for the parent's children of this type, made on the
        // object-manager thread when the add would not fit, so that the audio thread never grows a list.
        // Owned; after the swap it holds the old list, which goes back to the object-manager thread.
        ChildList* childStorage = nullptr;

        NodeQueueEntry() = default;
        NodeQueueEntry(NodeQueueEntry const&) = delete;
        NodeQueueEntry& operator=(NodeQueueEntry const&) = delete;
        ~NodeQueueEntry();
        static void* operator new(size_t size);
        static void operator delete(void* block) noexcept;
    };

    // The records of one change, in the order they were queued; owns them.
    class ChangeSet {
    public:
        ChangeSet() = default;
        ChangeSet(ChangeSet const&) = delete;
        ChangeSet& operator=(ChangeSet const&) = delete;
        ~ChangeSet();
        static void* operator new(size_t size);
        static void operator delete(void* block) noexcept;

        // Object-manager thread.
        void append(NodeQueueEntry* entry);
        size_t size() const { return mSize; }
        bool isEmpty() const { return mSize == 0; }
        NodeQueueEntry* at(size_t index) const { return mEntries[index]; }

    private:
        // Grows in pool-sized steps (the pools serve arrays of up to 32 entries).
        NodeQueueEntry** mEntries = nullptr;
        uint32_t mSize = 0;
        uint32_t mCapacity = 0;
    };

    // A node's message to its model object; owns its argument block.
    struct ReturnMessage {
        EngineObject* target = nullptr;
        uint32_t id = 0;
        engine::Arguments* arguments = nullptr;

        ReturnMessage() = default;
        ReturnMessage(ReturnMessage const&) = delete;
        ReturnMessage& operator=(ReturnMessage const&) = delete;
        ~ReturnMessage();
        static void* operator new(size_t size);
        static void operator delete(void* block) noexcept;
    };

    // Neither is owned. Makes this the process's node manager (getInstance).
    NodeManager(engine::Engine* engine, pindra::core::ObjectManager* objectManager);
    // The open set, sets still in the ring and undelivered messages are destroyed unapplied.
    ~NodeManager();

    // Object-manager thread. Opens a new set; a set that is open and not committed is destroyed with its
    // records, unapplied.
    void beginChange();
    // Object-manager thread. Commits the open set (an empty one is destroyed instead) and, while no audio
    // thread drains the ring, applies the committed sets at once; after the audio thread died it then
    // also delivers the return messages, their reactions applied at once as well.
    void endChange();
    bool isChangeOpen() const { return mChangeOpen; }

    // Object-manager thread, inside a change. Records queued outside one are kept for the next commit.
    void queueAddChildNode(EngineObjectNode* parent, unsigned int memberId, EngineObjectNode* child,
                           unsigned long index);
    void queueRemoveChildNode(EngineObjectNode* parent, unsigned int memberId, EngineObjectNode* child,
                              unsigned long index);
    void queueClearChildNodes(EngineObjectNode* parent, unsigned int memberId);
    // Takes over the argument block (null: a message without arguments).
    void sendMessageToNode(engine::Processable* node, unsigned int messageId, engine::Arguments* arguments);
    // The object stays alive, listed as awaiting deletion, until its node came back.
    void queueDeleteNode(EngineObject* object, EngineObjectNode* node);

    // The applying thread (or a worker of the audio pool): the block is destroyed on the object-manager
    // thread at its next delivery. Without a node manager, or applied there, it is destroyed at once.
    static void retire(RetiredBlock* block);

    // Any thread. Takes over the argument block; dropped (the block released) when 65,536 messages wait.
    void sendMessageToComponent(EngineObject* object, unsigned int messageId, engine::Arguments* arguments);

    // Applies every committed set, in commit order, including sets committed meanwhile. The audio thread
    // calls it at the start of each chunk (through the document's root node), the object-manager thread
    // while it renders offline. Returns at once when another thread is applying (it drains the ring).
    void processQueue();
    // One set's records in order, on the applying thread.
    void apply(ChangeSet& set);
    // Object-manager thread: delivers the return messages (dropping those to objects awaiting deletion or
    // below one) and destroys the objects and nodes that came back on the deletion ring.
    void processNodeToComponentQueue();

    // Object-manager thread: runs the function at the end of the current action, before its change is
    // committed (through the object manager; without one, at the start of the next endChange).
    void runBeforeEndChange(std::function<void()>&& function);

    void addDeleteEngineObjectListener(DeleteEngineObjectListener* listener);
    // Removes the first occurrence.
    void removeDeleteEngineObjectListener(DeleteEngineObjectListener* listener);

    // Set while the engine's device thread drains the ring once per chunk; clear (the default) while
    // nothing does, so that endChange applies the sets itself. Any thread.
    void setAudioThreadDrains(bool drains);
    bool doesAudioThreadDrain() const { return mAudioThreadDrains.load(std::memory_order_acquire); }
    // The audio thread is gone for good: from now on every endChange applies and delivers itself.
    void audioCallbackThreadDied();
    bool hasAudioCallbackThreadDied() const { return mAudioThreadDied.load(std::memory_order_acquire); }

    void setIsRenderingNonRealtime(bool renderingNonRealtime) {
        mRenderingNonRealtime.store(renderingNonRealtime, std::memory_order_relaxed);
    }
    bool isRenderingNonRealtime() const { return mRenderingNonRealtime.load(std::memory_order_relaxed); }

    void onDestroyObjectManager() { mObjectManager = nullptr; }
    pindra::core::ObjectManager* getObjectManager() const { return mObjectManager; }
    engine::Engine* getEngine() const { return mEngine; }
    // The object manager's answer; false without one.
    bool isObjectManagerThread() const;
    // Whether the object's node deletion is queued and not yet finished.
    bool isAwaitingDeletion(EngineObject const* object) const;

    // Process-wide values, object-manager thread only. The current node manager is the one whose change
    // set is open (set when a set is opened, cleared when it is committed); the engine-present flag is
    // set while an engine is attached to the document's object manager.
    static NodeManager* getCurrent() { return sCurrent; }
    static void setCurrent(NodeManager* nodeManager) { sCurrent = nodeManager; }
    static bool isEnginePresent() { return sEnginePresent; }
    static void setEnginePresent(bool present) { sEnginePresent = present; }
    // What model code queues node changes with: the current node manager while an engine is present,
    // else null.
    static NodeManager* getNodeManager() { return sEnginePresent ? sCurrent : nullptr; }
    // The running engine's node manager, the one nodes send their messages through. Any thread.
    static NodeManager* getInstance() { return sInstance.load(std::memory_order_acquire); }

private:
    NodeQueueEntry* newEntry(NodeQueueEntryType kind, engine::Processable* target);
    void commit(ChangeSet* set);
    // Applies on the calling thread, waiting until no other thread applies.
    void applyCommittedSetsHere();
    void drainChangeSetRing();
    void pushDeletedNode(EngineObjectNode* node);
    bool isDrainedByAudioThread() const { return doesAudioThreadDrain() && !hasAudioCallbackThreadDied(); }
    bool isAwaitingDeletionOrBelowOne(EngineObject const* object) const;
    void retireBlock(RetiredBlock* block);
    void freeRetiredBlocks();
    void finishDeletion(EngineObjectNode* node);

    engine::Engine* const mEngine;
    pindra::core::ObjectManager* mObjectManager;
    ChangeSet* mOpenSet = nullptr;
    bool mChangeOpen = false;
    std::vector<EngineObject*> mObjectsAwaitingDeletion;
    std::vector<DeleteEngineObjectListener*> mDeleteListeners;
    // runBeforeEndChange without an object manager.
    std::vector<std::function<void()>> mBeforeEndChange;
    // Retired nodes that did not fit the deletion ring while the object-manager thread applied.
    std::vector<EngineObjectNode*> mOverflowingDeletedNodes;

    base::core::ConcurrentQueue mChangeSets{QUEUE_SIZE};
    base::core::ConcurrentQueue mReturnMessages{QUEUE_SIZE};
    base::core::ConcurrentQueue mDeletedNodes{QUEUE_SIZE};
    // Blocks given up on the audio thread, destroyed on the object-manager thread.
    static constexpr int RETIRED_BLOCK_SLOTS = 4096;
    base::core::ConcurrentQueue mRetiredBlocks{RETIRED_BLOCK_SLOTS};
    // Those that found the ring full (thousands given up in one change), newest first, linked through the
    // blocks themselves: pushed lock-free by any applying thread, taken whole by the object-manager thread.
    std::atomic<RetiredBlock*> mOverflowingRetiredBlocks{nullptr};
    // Held by whichever thread applies sets: the two appliers never overlap, and what one did to the
    // nodes is visible to the next (acquire on taking, release on giving back).
    std::atomic<bool> mApplying{false};
    // True while the thread that applies is the object-manager thread (which may allocate).
    bool mApplyingOnCommittingThread = false;
    std::atomic<bool> mAudioThreadDrains{false};
    std::atomic<bool> mAudioThreadDied{false};
    std::atomic<bool> mRenderingNonRealtime{false};

    static NodeManager* sCurrent;
    static bool sEnginePresent;
    static std::atomic<NodeManager*> sInstance;
};

// The document-invariant check switch (the engine configuration's "should_check_document_invariants").
// Any thread.
bool shouldCheckDocumentInvariants();
void setShouldCheckDocumentInvariants(bool shouldCheck);

} // namespace mvr::core

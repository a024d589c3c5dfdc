/*
 * Holds parameter changes as a doubly linked list of queues, one for each parameter id, with nodes
 * from a process-wide pool. addParameterData finds a queue or appends a new one, getParameterData
 * walks the list with a remembered cursor, and clearAllQueues gives the nodes back. The pool
 * stores raw memory: a queue is constructed in place when taken and destroyed when given back.
 */
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"

#include "base/core/ConcurrentQueue.h"
#include "base/core/ProcessStart.h"
#include "src/main/cpp/vst3/Vst3References.h"

#include <cstdlib>
#include <new>
#include <vector>

using namespace Steinberg;

namespace {

// The free list of queue nodes. Every instance's audio thread takes and returns nodes, so it is the
// multi-reader queue. Nodes are C-allocated so that the pool's lifetime is independent of any instance.
class QueuePool {
public:
    QueuePool() : mFree(Vst3ParameterChanges::POOL_CAPACITY) {
        for (int i = 0; i < Vst3ParameterChanges::INITIAL_POOL_NODES; ++i)
            mFree.push(allocate());
    }
    ~QueuePool() {
        void* node;
        while (mFree.tryPop(node))
            std::free(node);
    }

    Vst3ParamValueQueue* take(Vst::ParamID id) {
        void* node;
        if (!mFree.tryPop(node))
            node = allocate();
        // Construction resets the links, the point count and the reference count left by the
        // node's last use. The points stay uninitialised, so mCount alone tells which may be read.
        return new (node) Vst3ParamValueQueue(id);
    }

    void give(Vst3ParamValueQueue* queue) noexcept {
        queue->~Vst3ParamValueQueue();
        // With 4097 nodes in existence the returned one is freed, which leaves 4096. A failed push
        // ends the same way, so the node is not lost.
        if (mExisting.load(std::memory_order_relaxed) > Vst3ParameterChanges::POOL_CAPACITY || !mFree.push(queue)) {
            mExisting.fetch_sub(1, std::memory_order_relaxed);
            std::free(queue);
        }
    }

    int existing() const noexcept { return mExisting.load(std::memory_order_relaxed); }

    int countFree() {
        std::vector<void*> nodes;
        void* node;
        // Empties the list before anything goes back; pushing each node at once would let this
        // loop pop it again without end.
        while (mFree.tryPop(node))
            nodes.push_back(node);
        for (void* each : nodes)
            mFree.push(each);
        return static_cast<int>(nodes.size());
    }

private:
    void* allocate() {
        void* node = std::malloc(sizeof(Vst3ParamValueQueue));
        if (node == nullptr)
            throw std::bad_alloc();
        // Counted only after malloc has succeeded, so a throw leaves the count right.
        mExisting.fetch_add(1, std::memory_order_relaxed);
        return node;
    }

    base::core::ConcurrentQueue mFree;
    std::atomic<int> mExisting{0};
};

// After the pipe prefix, before the plug-in API singletons.
QueuePool QUEUE_POOL QUENDA_AT_PROCESS_START_AFTER(9, 1);

} // namespace

tresult Vst3ParamValueQueue::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<Vst::IParamValueQueue>(this, Vst::IParamValueQueue_iid, iid, object);
}

uint32 Vst3ParamValueQueue::addRef() {
    return vst3::addReference(mReferences);
}

uint32 Vst3ParamValueQueue::release() {
    // fetch_sub answers the old value, hence the - 1. Relaxed order is enough because no deletion
    // hangs on reaching 0.
    return mReferences.fetch_sub(1, std::memory_order_relaxed) - 1;
}

tresult Vst3ParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) {
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    sampleOffset = mPoints[index].sampleOffset;
    value = mPoints[index].value;
    return kResultOk;
}

tresult Vst3ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) {
    // Tested before the offset comparison, so with 8 points stored even a repeat of the last
    // offset is refused.
    if (mCount == MAX_POINTS)
        return kOutOfMemory;
    // Only the last point is compared: offsets 0, 16, 0 make three points, while 0, 16, 16 make
    // two.
    if (mCount > 0 && mPoints[mCount - 1].sampleOffset == sampleOffset) {
        mPoints[mCount - 1].value = value;
        index = mCount - 1;
        return kResultOk;
    }
    mPoints[mCount] = {sampleOffset, value};
    index = mCount++;
    return kResultOk;
}

Vst3ParameterChanges::~Vst3ParameterChanges() {
    clearAllQueues();
}

tresult Vst3ParameterChanges::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<Vst::IParameterChanges>(this, Vst::IParameterChanges_iid, iid, object);
}

uint32 Vst3ParameterChanges::addRef() {
    return vst3::addReference(mReferences);
}

uint32 Vst3ParameterChanges::release() {
    return vst3::releaseReference(this, mReferences);
}

Vst::IParamValueQueue* Vst3ParameterChanges::getParameterData(int32 index) {
    if (index < 0)
        return nullptr;
    if (mCursor != nullptr && mCursorIndex == index)
        return mCursor;
    Vst3ParamValueQueue* queue = mFirst;
    int32 position = 0;
    // The links are followed forwards only. With the cursor at 5, index 6 takes one step, but
    // index 3 starts again at the first queue and takes three.
    if (mCursor != nullptr && mCursorIndex < index) {
        queue = mCursor;
        position = mCursorIndex;
    }
    while (queue != nullptr && position < index) {
        queue = queue->mNext;
        ++position;
    }
    if (queue == nullptr)
        return nullptr;
    mCursor = queue;
    mCursorIndex = index;
    return queue;
}

Vst::IParamValueQueue* Vst3ParameterChanges::addParameterData(Vst::ParamID const& id, int32& index) {
    int32 position = 0;
    for (Vst3ParamValueQueue* queue = mFirst; queue != nullptr; queue = queue->mNext, ++position) {
        if (queue->mId == id) {
            index = position;
            return queue;
        }
    }
    // take may throw, so it runs before any link changes and the list stays whole. Appending at
    // the end keeps earlier indices and the cursor valid.
    Vst3ParamValueQueue* queue = QUEUE_POOL.take(id);
    queue->mPrevious = mLast;
    if (mLast != nullptr)
        mLast->mNext = queue;
    else
        mFirst = queue;
    mLast = queue;
    index = mCount++;
    return queue;
}

void Vst3ParameterChanges::clearAllQueues() noexcept {
    while (mLast != nullptr) {
        Vst3ParamValueQueue* queue = mLast;
        // The previous link is read before give, which destroys the queue and may free its memory.
        mLast = queue->mPrevious;
        if (mLast != nullptr)
            mLast->mNext = nullptr;
        QUEUE_POOL.give(queue);
    }
    mFirst = nullptr;
    mCount = 0;
    // A cursor left standing would point at a node that another object may already have taken.
    mCursor = nullptr;
    mCursorIndex = -1;
}

int Vst3ParameterChanges::getQueueNodeCount() noexcept {
    return QUEUE_POOL.existing();
}

int Vst3ParameterChanges::countPooledQueues() {
    return QUEUE_POOL.countFree();
}

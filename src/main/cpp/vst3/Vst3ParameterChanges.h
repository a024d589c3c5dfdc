// The host's parameter changes of one direction of a process call, and their queues. Queues come from a
// process-wide pool, so that the audio thread allocates nothing while fewer than 257 are in use at once;
// a queue's points live inside its node. One object and its queues are used by one audio thread at a
// time; the plug-in may call them only during its process call.
#pragma once

#include "src/main/cpp/vst3/Vst3ProcessInterfaces.h"

#include <atomic>

class Vst3ParameterChanges;

// One pool node. The pool owns it: release at 0 deletes nothing.
class Vst3ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
public:
    static constexpr int MAX_POINTS = 8;

    explicit Vst3ParamValueQueue(Steinberg::Vst::ParamID id) noexcept : mId(id) {}

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    Steinberg::Vst::ParamID getParameterId() override { return mId; }
    Steinberg::int32 getPointCount() override { return mCount; }
    // kInvalidArgument, nothing stored, outside 0 <= index < count.
    Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                Steinberg::Vst::ParamValue& value) override;
    // kOutOfMemory when the queue is full; the last point's offset again replaces its value. Points are
    // kept in the order added, not sorted.
    Steinberg::tresult addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                Steinberg::int32& index) override;
    void clear() noexcept { mCount = 0; }

private:
    friend class Vst3ParameterChanges;

    struct Point {
        Steinberg::int32 sampleOffset;
        Steinberg::Vst::ParamValue value;
    };

    std::atomic<Steinberg::uint32> mReferences{1};
    Vst3ParamValueQueue* mNext = nullptr;
    Vst3ParamValueQueue* mPrevious = nullptr;
    Steinberg::Vst::ParamID mId;
    Steinberg::int32 mCount = 0;
    Point mPoints[MAX_POINTS];
};

class Vst3ParameterChanges : public Steinberg::Vst::IParameterChanges {
public:
    // The pool keeps at most this many free nodes; beyond it returned nodes are freed.
    static constexpr int POOL_CAPACITY = 4096;
    // Nodes made when the process starts.
    static constexpr int INITIAL_POOL_NODES = 256;

    Vst3ParameterChanges() = default;
    virtual ~Vst3ParameterChanges();

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    // Returns the queues and deletes the object at 0.
    Steinberg::uint32 release() override;

    Steinberg::int32 getParameterCount() override { return mCount; }
    // Null past the end. A walk over 0..count-1 costs one step per call.
    Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override;
    // The queue for `id`, made (from the pool) when there is none. Throws std::bad_alloc only when the
    // pool is empty and the C allocator fails.
    Steinberg::Vst::IParamValueQueue* addParameterData(Steinberg::Vst::ParamID const& id,
                                                       Steinberg::int32& index) override;
    // Returns every queue to the pool.
    void clearAllQueues() noexcept;

    // The nodes in existence (pooled or in use). Any thread.
    static int getQueueNodeCount() noexcept;
    // The free nodes in the pool, counted by taking them all out and putting them back: only while no
    // other thread uses the pool (tests).
    static int countPooledQueues();

private:
    std::atomic<Steinberg::uint32> mReferences{1};
    Vst3ParamValueQueue* mFirst = nullptr;
    Vst3ParamValueQueue* mLast = nullptr;
    Steinberg::int32 mCount = 0;
    Vst3ParamValueQueue* mCursor = nullptr;
    Steinberg::int32 mCursorIndex = -1;
};

// Ready-made kit instances for the élastique warp modes, per kit mode and per channel layout, in lock-free
// queues: making an instance is expensive and the stretch tasks that want one run against deadlines. The
// document sets how many to keep ready from its track counts (three mono and three stereo per track); the
// stretch engine takes one when it is built and gives it back when it is destroyed.
//
// Threads: allocate and free on any thread ("Audio Task" threads, the rendering thread), through the queues
// and atomic counters only: a return never destroys an instance (only one that finds its queue full); an
// allocate from an empty queue makes an instance on the calling thread. The reservations, the top-ups and
// construction run on the object-manager thread, and every instance the pools give up is destroyed there.
//
// An instance taken from a queue leaves the reservation one short until the object-manager thread tops it
// up (topUp, from the document manager's idle work every 15 ms): the stretch tasks find instances made
// ahead of need, so a voice does not wait for one (12 to 49 ms for the kit over Rubber Band) and miss its
// deadline. Instances that come back join the queue beyond the reservation. Lowering a reservation gives
// up what the queue holds beyond the new one at once and counts the instances on loan as a deficit: once
// they are back, the next top-ups destroy what lies beyond the reservation until the deficit is paid, so a
// pool ends with no more queued than its reservation.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Object.h"

#include <atomic>
#include <cstdint>
#include <ostream>

class CElastiqueProV3If;

namespace mvr::core {

class ElastiqueInstance {
public:
    // Creates the kit instance at the engine's block size and rate; kitInstance stays null when that fails.
    ElastiqueInstance(int channels, int kitMode);
    ~ElastiqueInstance();
    ElastiqueInstance(ElastiqueInstance const&) = delete;
    ElastiqueInstance& operator=(ElastiqueInstance const&) = delete;

    CElastiqueProV3If* kitInstance = nullptr;
    int32_t channels;
    int32_t kitMode;
};

class ElastiqueInstanceCache : public base::core::Object {
public:
    static constexpr int QUEUE_SLOTS = 4096;
    static constexpr int INSTANCES_PER_TRACK = 3;

    class InstancePool {
    public:
        explicit InstancePool(int32_t kitMode);
        ~InstancePool();

        // Keeps 3 x tracks instances of each layout; counts only instances that could be made. Lowering
        // destroys what the queue holds beyond the new reservation; the instances on loan become the
        // deficit. Object-manager thread only.
        void setReservedInstances(int tracks);
        ElastiqueInstance* allocate(int channels);
        // Queues the instance (destroys it only when the queue is full); never frees memory otherwise.
        void free(ElastiqueInstance* instance);
        // Destroys queued instances beyond the reservation while a deficit is owed, then makes instances
        // until each queue holds the reservation again; the number made. Object-manager thread only.
        int topUp();

        int32_t reservedMono() const { return mReservedMono; }
        int32_t reservedStereo() const { return mReservedStereo; }
        // Instances of the layout still to be destroyed beyond the reservation once they are back.
        int32_t monoDeficit() const { return mMonoDeficit; }
        int32_t stereoDeficit() const { return mStereoDeficit; }
        int32_t kitMode() const { return mKitMode; }
        int32_t queuedMono() const { return mMonoQueued.load(); }
        int32_t queuedStereo() const { return mStereoQueued.load(); }
        // Instances of the layout handed out by allocate and not yet back.
        int32_t lentMono() const { return mMonoLent.load(); }
        int32_t lentStereo() const { return mStereoLent.load(); }
        // Instances allocate had to make because the queue of their layout was empty.
        int64_t misses() const { return mMisses.load(); }

    private:
        // One layout's queue with the count of instances in it, the count on loan, its reservation and
        // its deficit (those two only on the object-manager thread).
        struct Queue {
            base::core::ConcurrentQueue& queue;
            std::atomic<int32_t>& queued;
            std::atomic<int32_t>& lent;
            int32_t& reserved;
            int32_t& deficit;
            bool push(ElastiqueInstance* instance);
            ElastiqueInstance* pop();
        };
        static void resize(Queue queue, int32_t target, int channels, int32_t kitMode);
        static void giveBack(Queue queue, ElastiqueInstance* instance);
        static void payDeficit(Queue queue);
        static int fill(Queue queue, int channels, int32_t kitMode);
        Queue mono() { return {mMonoQueue, mMonoQueued, mMonoLent, mReservedMono, mMonoDeficit}; }
        Queue stereo() { return {mStereoQueue, mStereoQueued, mStereoLent, mReservedStereo, mStereoDeficit}; }

        base::core::ConcurrentQueue mMonoQueue{QUEUE_SLOTS};
        base::core::ConcurrentQueue mStereoQueue{QUEUE_SLOTS};
        int32_t mReservedMono = 0;
        int32_t mReservedStereo = 0;
        int32_t mKitMode;
        int32_t mMonoDeficit = 0;
        int32_t mStereoDeficit = 0;
        std::atomic<int32_t> mMonoQueued{0};
        std::atomic<int32_t> mStereoQueued{0};
        std::atomic<int32_t> mMonoLent{0};
        std::atomic<int32_t> mStereoLent{0};
        std::atomic<int64_t> mMisses{0};
    };

    // Becomes the current cache.
    ElastiqueInstanceCache();
    ~ElastiqueInstanceCache() override;

    static ElastiqueInstanceCache* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // Null for an unknown kit mode, or when no instance could be made.
    ElastiqueInstance* allocate(int channels, int kitMode);
    void free(ElastiqueInstance* instance);

    void setReservedElastiqueInstances(int tracks) { mDefault.setReservedInstances(tracks); }
    void setReservedElastiqueProInstances(int tracks) { mPro.setReservedInstances(tracks); }
    void setReservedElastiqueEcoInstances(int tracks) { mEco.setReservedInstances(tracks); }
    void setReservedElastiqueSoloInstances(int tracks) { mSolo.setReservedInstances(tracks); }
    // Every pool's top-up (surplus destroyed, reservation made again); the number of instances made.
    int topUp();

    // Kit mode 0 pro, 1 default, 2 eco, 3 solo; null otherwise.
    InstancePool* pool(int kitMode);

    // Every pool's misses.
    int64_t misses() const;
    // How the line of reportMisses begins, the count following.
    static constexpr char MISSES_LINE[] = "Real-time: élastique instance misses ";
    // Once, when there are misses: a line that a stretch task found no instance made ahead (and made one,
    // 12 to 49 ms of its deadline). Object-manager thread (the idle work).
    void reportMisses(std::ostream& out);

private:
    InstancePool mDefault{1};
    InstancePool mPro{0};
    InstancePool mEco{2};
    InstancePool mSolo{3};
    bool mMissesReported = false;
    static std::atomic<ElastiqueInstanceCache*> sInstance;
};

} // namespace mvr::core

// The process-wide registry of the sample files the engine plays. Engine objects ask it for a MediaRef by
// file name and byte offset; all references to one file at one offset share one media item, which lives
// until the process ends. It also owns the media queue, the media mutex held by every media job and by
// the I/O check, and the I/O check itself. Items and references are made on the model ("Object Manager")
// thread; the media thread's list of items changes only through jobs. It keeps the disk statistics that
// the document's root node reports: plain counters that any thread updates without a lock. All static.
#pragma once

#include "src/main/cpp/io/MediaQueue.h"

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstdint>

namespace engine {

class Filename;
class MediaItem;
class MediaRef;
class SampleMediaItem;
class SamplePrimeLocation;
class SamplePrimeLocationEntry;
class SampleStream;

class MediaManager {
public:
    MediaManager() = delete;

    // ---- the jobs of the media layer ----

    class AddToMediaQueItemListJob : public MediaQueueJob {
    public:
        explicit AddToMediaQueItemListJob(SampleMediaItem* item) : mItem(item) {}
        void perform() override;

    private:
        SampleMediaItem* mItem;
    };
    // Releases the reference it was handed on the media thread.
    class DeleteStreamJob : public MediaQueueJob {
    public:
        explicit DeleteStreamJob(SampleStream* stream) : mStream(stream) {}
        ~DeleteStreamJob() override;
        void perform() override;

    private:
        SampleStream* mStream;
    };
    class DeleteAnythingJob : public MediaQueueJob {
    public:
        DeleteAnythingJob(void* object, void (*destroy)(void*)) : mObject(object), mDestroy(destroy) {}
        void perform() override;

    private:
        void* mObject;
        void (*mDestroy)(void*);
    };
    // Under the stream's mutex: appends the entry and evaluates the stream.
    class AddReferrerJob : public MediaQueueJob {
    public:
        AddReferrerJob(SampleStream* stream, SamplePrimeLocationEntry* entry);
        ~AddReferrerJob() override;
        void perform() override;

    private:
        base::core::SmartPtr<SampleStream> mStream;
        SamplePrimeLocationEntry* mEntry;
    };
    // Under the stream's mutex: removes and frees the location's entry.
    class RemoveReferrerJob : public MediaQueueJob {
    public:
        RemoveReferrerJob(SampleStream* stream, SamplePrimeLocation* location);
        ~RemoveReferrerJob() override;
        void perform() override;

    private:
        base::core::SmartPtr<SampleStream> mStream;
        SamplePrimeLocation* mLocation;
    };
    // Under the stream's mutex: replaces the location's entry and evaluates the stream.
    class UpdateReferrerJob : public MediaQueueJob {
    public:
        UpdateReferrerJob(SampleStream* stream, SamplePrimeLocationEntry* entry);
        ~UpdateReferrerJob() override;
        void perform() override;

    private:
        base::core::SmartPtr<SampleStream> mStream;
        SamplePrimeLocationEntry* mEntry;
    };

    // Null for an empty name. Otherwise a new reference (the caller owns it) on the item of this name and
    // offset, made when there is none yet; the first reference loads the item, and an exception from
    // loading propagates with no reference made.
    static MediaRef* createMediaRef(Filename const& name, uint64_t fileOffset);
    // A new, not loaded item in the registry; the media thread learns of it through a job.
    static SampleMediaItem* loadMediaItem(Filename const& name, uint64_t fileOffset);
    // The item of this exact name and offset, or null.
    static SampleMediaItem* findLoadedMediaItem(Filename const& name, uint64_t fileOffset);
    // The same, or a new one from loadMediaItem.
    static SampleMediaItem* doFindMediaItem(Filename const& name, uint64_t fileOffset);
    // Takes ownership of the job and posts it on the queue (see MediaQueue::enqueue: false when a full
    // queue refused it on a real-time thread, and the job is the caller's again).
    static bool addJob(MediaQueueJob* job);
    // Hands one reference of s to a job that releases it on the media thread.
    static void deleteStream(SampleStream* s);
    // destroy(object) on the media thread, after every job posted before.
    static void deleteObjectOnQueue(void* object, void (*destroy)(void*));
    static bool addReferrerToStream(SampleStream* s, SamplePrimeLocationEntry* entry);
    static bool updateReferrerForStream(SampleStream* s, SamplePrimeLocationEntry* entry);
    static bool removeReferrerFromStream(SampleStream* s, SamplePrimeLocation* location);
    static void debugPrint(base::core::String const&) {}

    static MediaQueue& getQueue();
    static void setIsRealtime(bool on);
    static bool isRealtime();
    // Posts the media queue's semaphore; real-time safe.
    static void wakeUp();
    static void quit();
    static bool isInMediaManagerThread();
    // The recursive media mutex.
    static void lockMutex();
    static void unlockMutex();
    // Media thread, under the media mutex: loads and frees the sample blocks that the items need.
    static void checkIfAnyObjectsNeedIo();

    // ---- statistics (any thread, no lock) ----

    // An underrun shows for the next five statistics steps.
    static void statisticsOnReadUnderrun();
    static void statisticsOnWriteUnderrun();
    static bool statisticsIsReadUnderrun();
    static bool statisticsIsWriteBufferOverrun();
    static void statisticsWriteBufferStats(int used, int size);
    static float statisticsGetWriteBufferUsage();
    static void statisticsOnDiskAlloc(int64_t bytes);
    static void statisticsOnDiskFree(int64_t bytes);
    static int64_t statisticsGetCacheSize();
    static void statisticsOnDiskRead(uint64_t bytes);
    // Bytes read in the last statistics step, divided by 5.
    static uint64_t statisticsGetReadIoRate();
    // The statistics step with the clock's time.
    static void runStatistics();
    // The statistics step at nowMs: nothing within 200 ms of the last one.
    static void runStatisticsAt(int64_t nowMs);

    // The wall clock in milliseconds that the I/O check and the statistics read; a test puts its own.
    using Clock = int64_t (*)();
    static void setClock(Clock clock);
    static int64_t now();
};

} // namespace engine

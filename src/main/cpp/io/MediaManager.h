// The process-wide registry of the sample files the engine plays. Engine objects ask it for a MediaRef by
// file name and byte offset; all references to one file at one offset share one media item, which lives
// until the process ends. It also owns the media queue, the media mutex held by every media job and by
// the I/O check, and the I/O check itself. Items and references are made on the model ("Object Manager")
// thread; the media thread's list of items changes only through jobs. All static.
#pragma once

#include <cstdint>

namespace engine {

class Filename;
class MediaItem;
class MediaQueue;
class MediaQueueJob;
class MediaRef;
class SampleMediaItem;

class MediaManager {
public:
    MediaManager() = delete;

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
    // Takes ownership of the job and posts it on the queue.
    static void addJob(MediaQueueJob* job);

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
};

} // namespace engine

// The process-wide registry of the sample files the engine plays. So far it owns what the engine's block
// loop and rendering drive: the media queue, the media mutex held by every media job and by the I/O
// check, and the I/O check itself, which has nothing to load or free until media items exist.
// All static.
#pragma once

namespace engine {

class MediaQueue;

class MediaManager {
public:
    MediaManager() = delete;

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

#include "io/MediaManager.h"

#include "base/core/Mutex.h"
#include "io/MediaQueue.h"

namespace engine {

namespace {

// Function-local statics: the queue is made the first time anything asks for it, also during static
// initialisation of another file.
base::core::RecursiveMutex& mediaMutex() {
    static base::core::RecursiveMutex mutex;
    return mutex;
}

} // namespace

MediaQueue& MediaManager::getQueue() {
    static MediaQueue queue;
    return queue;
}

void MediaManager::setIsRealtime(bool on) {
    getQueue().setIsRealtime(on);
}

bool MediaManager::isRealtime() {
    return getQueue().isRealtime();
}

void MediaManager::wakeUp() {
    getQueue().wakeUp();
}

void MediaManager::quit() {
    getQueue().quit();
}

bool MediaManager::isInMediaManagerThread() {
    return getQueue().isInMediaManagerThread();
}

void MediaManager::lockMutex() {
    mediaMutex().lock();
}

void MediaManager::unlockMutex() {
    mediaMutex().unlock();
}

void MediaManager::checkIfAnyObjectsNeedIo() {
    // No media items are registered yet: the sample-streaming layer adds the visit of its items here.
}

} // namespace engine

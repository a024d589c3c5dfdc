#include "src/main/cpp/io/MediaManager.h"

#include "base/core/Mutex.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaQueue.h"

#include <chrono>
#include <memory>
#include <vector>

namespace engine {

namespace {

// Every item ever made, in creation order; model thread only. Deleted when the process ends.
std::vector<std::unique_ptr<SampleMediaItem>>& items() {
    static std::vector<std::unique_ptr<SampleMediaItem>> list;
    return list;
}

// The items the I/O check visits; media thread only (or whoever runs the queue's jobs at once).
std::vector<SampleMediaItem*>& mediaThreadItems() {
    static std::vector<SampleMediaItem*> list;
    return list;
}

class AddToMediaQueItemListJob : public MediaQueueJob {
public:
    explicit AddToMediaQueItemListJob(SampleMediaItem* item) : mItem(item) {}
    void perform() override { mediaThreadItems().push_back(mItem); }

private:
    SampleMediaItem* mItem;
};

// Function-local statics: the queue is made the first time anything asks for it, also during static
// initialisation of another file.
base::core::RecursiveMutex& mediaMutex() {
    static base::core::RecursiveMutex mutex;
    return mutex;
}

} // namespace

MediaRef* MediaManager::createMediaRef(Filename const& name, uint64_t fileOffset) {
    if (name.isEmpty())
        return nullptr;
    return new MediaRef(doFindMediaItem(name, fileOffset));
}

SampleMediaItem* MediaManager::loadMediaItem(Filename const& name, uint64_t fileOffset) {
    items().push_back(std::make_unique<SampleMediaItem>(name, fileOffset));
    SampleMediaItem* item = items().back().get();
    addJob(new AddToMediaQueItemListJob(item));
    return item;
}

SampleMediaItem* MediaManager::findLoadedMediaItem(Filename const& name, uint64_t fileOffset) {
    for (auto const& item : items())
        if (item->getFileOffset() == fileOffset && item->getFilename() == name)
            return item.get();
    return nullptr;
}

SampleMediaItem* MediaManager::doFindMediaItem(Filename const& name, uint64_t fileOffset) {
    if (SampleMediaItem* item = findLoadedMediaItem(name, fileOffset))
        return item;
    return loadMediaItem(name, fileOffset);
}

void MediaManager::addJob(MediaQueueJob* job) {
    getQueue().enqueue(job);
}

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
    // The statistics step belongs to the sample-streaming layer, which also gives the items streams.
    for (SampleMediaItem* item : mediaThreadItems()) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        item->checkIfIoIsNeeded(static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    }
}

} // namespace engine

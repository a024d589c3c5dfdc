#include "src/main/cpp/io/MediaItem.h"

#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"

#include <algorithm>

namespace engine {

MediaItem::MediaItem(Filename const& name, uint64_t fileOffset) : mFilename(name), mFileOffset(fileOffset) {}

MediaItem::~MediaItem() = default;

void MediaItem::addReference(MediaRef* r) {
    mReferences.push_back(r);
    if (mReferences.size() == 1) {
        try {
            load();
        } catch (...) {
            // The reference being made is not kept: the item stays in the manager's list, not loaded.
            mReferences.pop_back();
            throw;
        }
    }
}

void MediaItem::removeReference(MediaRef* r) {
    auto it = std::find(mReferences.begin(), mReferences.end(), r);
    if (it == mReferences.end())
        return;
    mReferences.erase(it);
    if (mReferences.empty())
        unload();
}

bool MediaItem::addJob(MediaQueueJob* job) {
    return MediaManager::addJob(job);
}

SampleMediaItem::SampleMediaItem(Filename const& name, uint64_t fileOffset) : MediaItem(name, fileOffset) {}

SampleMediaItem::~SampleMediaItem() = default;

void SampleMediaItem::load() {
    base::core::SmartPtr<SampleStream> stream(new SampleStream(this));
    stream->openFile(&getFilename(), getFileOffset());
    // The I/O check reads the stream on the media thread, under the media mutex.
    MediaManager::lockMutex();
    mStream = stream;
    MediaManager::unlockMutex();
    setState(State::LOADED);
}

void SampleMediaItem::unload() {
    if (mStream) {
        SampleStream* stream = mStream.get();
        // The job's reference is taken before ours goes, so the stream dies on the media thread.
        stream->incrementRefCount();
        MediaManager::lockMutex();
        mStream = base::core::SmartPtr<SampleStream>();
        MediaManager::unlockMutex();
        MediaManager::deleteStream(stream);
    }
    setState(State::NOT_LOADED);
}

void SampleMediaItem::checkIfIoIsNeeded(unsigned long nowMs) {
    // The caller holds the media mutex, under which the model thread changes the stream.
    SampleStream* stream = mStream.get();
    if (stream == nullptr)
        return;
    base::core::SpinLockGuard guard(stream->getMutex());
    stream->checkIfIoIsNeeded(nowMs);
}

MediaRef::MediaRef(SampleMediaItem* item) : mItem(item) {
    mItem->addReference(this);
}

MediaRef::~MediaRef() {
    mItem->removeReference(this);
}

} // namespace engine

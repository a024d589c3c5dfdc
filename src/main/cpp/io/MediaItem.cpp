#include "src/main/cpp/io/MediaItem.h"

#include "src/main/cpp/io/MediaManager.h"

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

void MediaItem::addJob(MediaQueueJob* job) {
    MediaManager::addJob(job);
}

void SampleMediaItem::load() {
    // The stream (opening the file in the streaming mode) is the sample-streaming layer's; it attaches here.
    setState(State::LOADED);
}

void SampleMediaItem::unload() {
    setState(State::NOT_LOADED);
}

void SampleMediaItem::checkIfIoIsNeeded(unsigned long /*nowMs*/) {
    // Nothing to check without a stream.
}

MediaRef::MediaRef(SampleMediaItem* item) : mItem(item) {
    mItem->addReference(this);
}

MediaRef::~MediaRef() {
    mItem->removeReference(this);
}

} // namespace engine

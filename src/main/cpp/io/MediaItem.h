// Media items: one per sample file and byte offset, shared by every engine object that plays that file.
//
// An item is made by the media manager on the first request for its file and offset and lives until the
// process ends. References come and go on the model ("Object Manager") thread: the first one loads the
// item, the last one unloads it, so a file stays open exactly while something refers to it. A MediaRef is
// owned by whoever asked for it; deleting it removes it from its item.
#pragma once

#include "src/main/cpp/io/Filename.h"

#include "base/core/Object.h"

#include <cstdint>
#include <vector>

namespace engine {

class MediaQueueJob;
class MediaRef;
class SampleMediaItem;
class SampleStream;

class MediaItem : public base::core::NonCopyable {
public:
    enum class State : int32_t { NOT_LOADED = 0, LOADED = 1 };

    MediaItem(Filename const& name, uint64_t fileOffset);
    virtual ~MediaItem();

    // Null in the base: only sample items stream.
    virtual SampleStream* getSampleStream() const { return nullptr; }
    // Appends r; the first reference loads the item. An exception from load() leaves r out.
    virtual void addReference(MediaRef* r);
    // Removes the first entry equal to r (nothing when r is not there); the last one unloads the item.
    virtual void removeReference(MediaRef* r);
    virtual void load() = 0;
    virtual void unload() = 0;
    // Posts the job on the media queue (false: refused, see MediaQueue::enqueue).
    virtual bool addJob(MediaQueueJob* job);

    State getState() const { return mState; }
    void setState(State state) { mState = state; }
    Filename const& getFilename() const { return mFilename; }
    uint64_t getFileOffset() const { return mFileOffset; }
    size_t getReferenceCount() const { return mReferences.size(); }

private:
    std::vector<MediaRef*> mReferences;
    Filename mFilename;
    uint64_t mFileOffset;
    State mState = State::NOT_LOADED;
};

// A sample file's item: loading opens the file (on the calling thread) and makes its stream; unloading
// hands the stream to the media thread, which destroys it once no prime location or poll holds it.
class SampleMediaItem : public MediaItem {
public:
    SampleMediaItem(Filename const& name, uint64_t fileOffset);
    ~SampleMediaItem() override;

    SampleStream* getSampleStream() const override { return mStream.get(); }
    // The file's exceptions propagate; the item then stays not loaded.
    void load() override;
    void unload() override;
    // Media thread, under the media mutex: the stream's block check under its mutex, when there is one.
    virtual void checkIfIoIsNeeded(unsigned long nowMs);

private:
    base::core::SmartPtr<SampleStream> mStream;
};

class MediaRef : public base::core::NonCopyable {
public:
    // Adds itself to item (the first reference loads it); an exception from loading propagates.
    explicit MediaRef(SampleMediaItem* item);
    ~MediaRef();

    SampleMediaItem* getItem() const { return mItem; }

private:
    SampleMediaItem* mItem;
};

} // namespace engine

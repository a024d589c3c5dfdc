// A user's declaration of which blocks of a sample stream it wants primed (in memory), so that playback
// can start or continue there without waiting for the disk. Sampler voices, time-stretchers and sample
// references each own one. Its wishes travel to the stream as jobs on the media queue; a location is
// deleted on the media thread after its removal from the stream has run (deleteOnMediaManagerThread).
// Set up on the model thread; ranges may move, and a location may join or leave a stream, on the audio
// thread and background tasks (one thread at a time).
//
// On a real-time thread a leave takes a pooled job of the stream it leaves (no allocation, no free: the
// job holds the stream until the media thread has removed the entry). When a full queue refuses that job
// the location keeps it, chained with any others it keeps through the jobs themselves; when the stream's
// pool has none left, the location keeps its reference to the stream instead (a few at a time). Kept
// leaves are posted at its next call (retryPendingLeave, which its owner also calls once per block), so
// every entry goes, however many streams the location passes through meanwhile; joining one of those
// streams again before then calls its leave off. A join or an update the queue refused is posted again
// by the next call as well. Only a location that already keeps MAX_KEPT_STREAMS references, each to a
// stream with no job left, is refused a further leave: assignStream returns false and the location stays
// where it is (a refused detach is done by a later retry).
#pragma once

#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "src/main/cpp/io/SampleStream.h"

namespace engine {

class SamplePrimeLocation : public base::core::Object {
public:
    SamplePrimeLocation() = default;
    ~SamplePrimeLocation() override;

    // The leaves of streams with no job left that a location keeps at a time.
    static constexpr int MAX_KEPT_STREAMS = 8;

    // Leaves the current stream (its entry removed on the media thread) and refers to s instead. False
    // only on a real-time thread, when the leave cannot be kept now: the location keeps its stream.
    virtual bool assignStream(SampleStream* s);
    virtual bool wantsBlockPrimed(int block) = 0;

    // Posts the leaves that wait, and then a detach or an entry of the current stream that was refused;
    // nothing to do is cheap.
    void retryPendingLeave() {
        if (hasPendingLeave() || mDetachWanted || mUpdateRefused)
            postPendingLeaves();
    }
    // Whether a leave waits to be posted.
    bool hasPendingLeave() const { return mKeptJobs != nullptr || mKeptStreamCount > 0; }

    // Posts a new entry of the current wishes.
    void invalidateRange();
    SampleStream* getSampleStream() const { return mStream.get(); }
    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }
    void deleteFromOwner();
    bool isStillAlive();

protected:
    // Posts a new entry to the stream; false when a full queue refused it on a real-time thread, which
    // mUpdateRefused then remembers until a later entry is posted.
    bool postUpdate();

    base::core::SmartPtr<SampleStream> mStream;
    base::core::SpinMutex mMutex{16};
    bool mDeleted = false;
    // The last entry posted to the current stream (its join, a return or an update) was refused.
    bool mUpdateRefused = false;

private:
    void postPendingLeaves();
    // Real-time thread: the kept leave of s called off, its reference now the location's.
    bool callOffKeptLeave(SampleStream* s);
    // A free place for a kept stream, counting the one of s, which joining s frees; -1 none.
    int keptStreamSlotFor(SampleStream const* s) const;
    void keepJob(SampleStream::PooledReferrerJob* job);

    // The kept leaves (owner's thread): their jobs, which a full queue refused and which hold their
    // streams, newest first; and, while a stream's pool had no job for it, the streams themselves.
    SampleStream::PooledReferrerJob* mKeptJobs = nullptr;
    base::core::SmartPtr<SampleStream> mKeptStreams[MAX_KEPT_STREAMS];
    int mKeptStreamCount = 0;
    // A refused assignStream(null), done by the next retry.
    bool mDetachWanted = false;
};

// Deletes a location through its virtual destructor; null is ignored. The destroy function of the job
// that deletes a location on the media thread.
void deletePrimeLocation(void* location);

} // namespace engine

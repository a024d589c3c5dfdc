// A user's declaration of which blocks of a sample stream it wants primed (in memory), so that playback
// can start or continue there without waiting for the disk. Sampler voices, time-stretchers and sample
// references each own one. Its wishes travel to the stream as jobs on the media queue; a location is
// deleted on the media thread after its removal from the stream has run (deleteOnMediaManagerThread).
// Set up on the model thread; ranges may move, and a location may join or leave a stream, on the audio
// thread and background tasks (one thread at a time).
//
// On a real-time thread a leave takes a pooled job of the stream it leaves (no allocation, no free: the
// job holds the stream until the media thread has removed the entry). When a full queue refuses that job,
// or the stream's pool has none left (the location then keeps its reference to the stream instead), the
// leave waits in the location and is posted at its next call (retryPendingLeave, which its owner also
// calls once per block), so the entry always goes; joining that stream again before then calls the leave
// off. A second leave while one still waits is refused: assignStream returns false and the location stays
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

    // Leaves the current stream (its entry removed on the media thread) and refers to s instead. False
    // only on a real-time thread, when the leave cannot be recorded now: the location keeps its stream.
    virtual bool assignStream(SampleStream* s);
    virtual bool wantsBlockPrimed(int block) = 0;

    // Posts a leave that waits, and then a detach that was refused; nothing to do is cheap.
    void retryPendingLeave() {
        if (hasPendingLeave() || mDetachWanted)
            postPendingLeave();
    }
    // Whether a leave waits to be posted.
    bool hasPendingLeave() const { return mPendingLeave != nullptr || mLeavingStream; }

    // Posts a new entry of the current wishes.
    void invalidateRange();
    SampleStream* getSampleStream() const { return mStream.get(); }
    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }
    void deleteFromOwner();
    bool isStillAlive();

protected:
    // Posts a new entry to the stream; false when a full queue refused it on a real-time thread.
    bool postUpdate();

    base::core::SmartPtr<SampleStream> mStream;
    base::core::SpinMutex mMutex{16};
    bool mDeleted = false;

private:
    void postPendingLeave();
    bool refuseLeave(SampleStream* s);

    // The leave that waits (owner's thread): its job, which the queue refused and which holds the stream,
    // or, while the stream's pool had no job for it, the stream itself.
    SampleStream::PooledReferrerJob* mPendingLeave = nullptr;
    base::core::SmartPtr<SampleStream> mLeavingStream;
    // A refused assignStream(null), done by the next retry.
    bool mDetachWanted = false;
};

// Deletes a location through its virtual destructor; null is ignored. The destroy function of the job
// that deletes a location on the media thread.
void deletePrimeLocation(void* location);

} // namespace engine

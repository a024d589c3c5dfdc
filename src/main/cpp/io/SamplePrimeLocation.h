// A user's declaration of which blocks of a sample stream it wants primed (in memory), so that playback
// can start or continue there without waiting for the disk. Sampler voices, time-stretchers and sample
// references each own one. Its wishes travel to the stream as jobs on the media queue; a location is
// deleted on the media thread after its removal from the stream has run (deleteOnMediaManagerThread).
// Set up on the model thread; ranges may move on the audio thread and background tasks.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/Object.h"

namespace engine {

class SampleStream;

class SamplePrimeLocation : public base::core::Object {
public:
    SamplePrimeLocation() = default;
    ~SamplePrimeLocation() override;

    // Leaves the current stream (its entry removed on the media thread) and refers to s instead.
    virtual void assignStream(SampleStream* s);
    virtual bool wantsBlockPrimed(int block) = 0;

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
};

// Deletes a location through its virtual destructor; null is ignored. The destroy function of the job
// that deletes a location on the media thread.
void deletePrimeLocation(void* location);

} // namespace engine

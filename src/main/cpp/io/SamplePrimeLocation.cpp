#include "src/main/cpp/io/SamplePrimeLocation.h"

#include "src/main/cpp/io/MediaQueue.h"

namespace engine {

SamplePrimeLocation::~SamplePrimeLocation() {
    // Deleted on the media thread (or where jobs run at once), which is never refused.
    if (mPendingLeave != nullptr)
        SampleStream::postLeaveJob(mPendingLeave);
}

bool SamplePrimeLocation::assignStream(SampleStream* s) {
    // A new wish replaces a refused detach.
    mDetachWanted = false;
    retryPendingLeave();
    if (s == mStream.get())
        return true;
    if (!MediaQueue::isRealtimeThread()) {
        // Any leave of before was posted above: a thread that may wait is never refused.
        if (mStream)
            mStream->removeReferrer(this);
        mStream = s;
        if (s)
            s->addReferrer(this);
        return true;
    }
    bool const rejoin = mPendingLeave != nullptr && SampleStream::streamOfLeaveJob(mPendingLeave) == s;
    SampleStream::PooledReferrerJob* leave = nullptr;
    if (mStream) {
        if (mPendingLeave != nullptr && !rejoin)
            return refuseLeave(s);
        leave = mStream->takeLeaveJob(this);
        if (leave == nullptr)
            return refuseLeave(s);
    }
    // The old stream's reference goes here; the leave's job holds one of its own.
    mStream = s;
    if (rejoin) {
        // Back to the stream whose leave never reached the queue: its entry is still there, so the leave
        // is called off and the entry brought up to date.
        SampleStream::cancelLeaveJob(mPendingLeave);
        mPendingLeave = nullptr;
        s->updateReferrer(this);
    } else if (s) {
        s->addReferrer(this);
    }
    if (leave != nullptr && !SampleStream::postLeaveJob(leave))
        mPendingLeave = leave;
    return true;
}

bool SamplePrimeLocation::refuseLeave(SampleStream* s) {
    mDetachWanted = s == nullptr;
    return false;
}

void SamplePrimeLocation::postPendingLeave() {
    if (mPendingLeave != nullptr) {
        if (!SampleStream::postLeaveJob(mPendingLeave))
            return;
        mPendingLeave = nullptr;
    }
    if (mDetachWanted)
        assignStream(nullptr);
}

bool SamplePrimeLocation::postUpdate() {
    if (!mStream)
        return true;
    return mStream->updateReferrer(this);
}

void SamplePrimeLocation::invalidateRange() {
    postUpdate();
}

void SamplePrimeLocation::deleteFromOwner() {
    base::core::SpinLockGuard guard(mMutex);
    mDeleted = true;
}

bool SamplePrimeLocation::isStillAlive() {
    base::core::SpinLockGuard guard(mMutex);
    return !mDeleted;
}

void deletePrimeLocation(void* location) {
    delete static_cast<SamplePrimeLocation*>(location);
}

} // namespace engine

#include "src/main/cpp/io/SamplePrimeLocation.h"

#include "src/main/cpp/io/MediaQueue.h"

#include <utility>

namespace engine {

SamplePrimeLocation::~SamplePrimeLocation() {
    // Deleted on the media thread (or where jobs run at once), which may allocate and is never refused.
    if (mPendingLeave != nullptr)
        SampleStream::postLeaveJob(mPendingLeave);
    if (mLeavingStream)
        mLeavingStream->removeReferrer(this);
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
    SampleStream* const waiting =
        mPendingLeave != nullptr ? SampleStream::streamOfLeaveJob(mPendingLeave) : mLeavingStream.get();
    bool const rejoin = waiting != nullptr && waiting == s;
    if (mStream && waiting != nullptr && !rejoin)
        return refuseLeave(s);
    // The current stream is left with a pooled job; when its pool has none, the location keeps the
    // stream's reference until a later call finds one.
    SampleStream::PooledReferrerJob* const leave = mStream ? mStream->takeLeaveJob(this) : nullptr;
    base::core::SmartPtr<SampleStream> left;
    if (mStream && leave == nullptr)
        left = std::move(mStream);
    if (rejoin) {
        // Back to the stream whose leave never reached the queue: its entry is still there, so the leave
        // is called off and the entry brought up to date.
        if (mPendingLeave != nullptr) {
            mStream = s;
            SampleStream::cancelLeaveJob(mPendingLeave);
            mPendingLeave = nullptr;
        } else {
            mStream = std::move(mLeavingStream);
        }
        s->updateReferrer(this);
    } else {
        // The old stream's reference goes here when its leave has a job, which holds one of its own.
        mStream = s;
        if (s)
            s->addReferrer(this);
    }
    if (leave != nullptr && !SampleStream::postLeaveJob(leave))
        mPendingLeave = leave;
    if (left)
        mLeavingStream = std::move(left);
    return true;
}

bool SamplePrimeLocation::refuseLeave(SampleStream* s) {
    mDetachWanted = s == nullptr;
    return false;
}

void SamplePrimeLocation::postPendingLeave() {
    if (mLeavingStream) {
        if (!MediaQueue::isRealtimeThread()) {
            mLeavingStream->removeReferrer(this);
            mLeavingStream = nullptr;
        } else {
            mPendingLeave = mLeavingStream->takeLeaveJob(this);
            if (mPendingLeave == nullptr)
                return;
            // The job holds the stream now, so this is not its last reference.
            mLeavingStream = nullptr;
        }
    }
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

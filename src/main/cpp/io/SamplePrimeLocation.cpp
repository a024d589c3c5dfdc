#include "src/main/cpp/io/SamplePrimeLocation.h"

#include "src/main/cpp/io/MediaQueue.h"

#include <utility>

namespace engine {

SamplePrimeLocation::~SamplePrimeLocation() {
    // Deleted on the media thread (or where jobs run at once), which may allocate and is never refused.
    while (SampleStream::PooledReferrerJob* job = mKeptJobs) {
        mKeptJobs = SampleStream::nextKeptLeave(job);
        SampleStream::setNextKeptLeave(job, nullptr);
        SampleStream::postLeaveJob(job);
    }
    for (base::core::SmartPtr<SampleStream>& kept : mKeptStreams)
        if (kept)
            kept->removeReferrer(this);
}

bool SamplePrimeLocation::assignStream(SampleStream* s) {
    // A new wish replaces a refused detach.
    mDetachWanted = false;
    retryPendingLeave();
    if (s == mStream.get())
        return true;
    if (!MediaQueue::isRealtimeThread()) {
        // Every kept leave was posted above: a thread that may wait is never refused.
        if (mStream)
            mStream->removeReferrer(this);
        mStream = s;
        mUpdateRefused = s != nullptr && !s->addReferrer(this);
        return true;
    }
    // The current stream is left with a pooled job; when its pool has none, the location keeps the
    // stream's reference until a later call finds one.
    SampleStream::PooledReferrerJob* const leave = mStream ? mStream->takeLeaveJob(this) : nullptr;
    int slot = -1;
    if (mStream && leave == nullptr) {
        slot = keptStreamSlotFor(s);
        if (slot < 0) {
            mDetachWanted = s == nullptr;
            return false;
        }
    }
    base::core::SmartPtr<SampleStream> left;
    if (slot >= 0)
        left = std::move(mStream);
    if (s != nullptr && callOffKeptLeave(s)) {
        // Back to a stream whose leave never reached the queue: its entry is still there, brought up to
        // date.
        mUpdateRefused = !s->updateReferrer(this);
    } else {
        // The old stream's reference goes here when its leave has a job, which holds one of its own.
        mStream = s;
        mUpdateRefused = s != nullptr && !s->addReferrer(this);
    }
    if (leave != nullptr && !SampleStream::postLeaveJob(leave))
        keepJob(leave);
    if (left) {
        mKeptStreams[slot] = std::move(left);
        ++mKeptStreamCount;
    }
    return true;
}

bool SamplePrimeLocation::callOffKeptLeave(SampleStream* s) {
    SampleStream::PooledReferrerJob* previous = nullptr;
    for (SampleStream::PooledReferrerJob* job = mKeptJobs; job != nullptr;
         previous = job, job = SampleStream::nextKeptLeave(job)) {
        if (SampleStream::streamOfLeaveJob(job) != s)
            continue;
        SampleStream::PooledReferrerJob* const next = SampleStream::nextKeptLeave(job);
        if (previous != nullptr)
            SampleStream::setNextKeptLeave(previous, next);
        else
            mKeptJobs = next;
        // The location's reference comes first, so the job's is not the stream's last.
        mStream = s;
        SampleStream::cancelLeaveJob(job);
        return true;
    }
    for (base::core::SmartPtr<SampleStream>& kept : mKeptStreams) {
        if (kept == s) {
            mStream = std::move(kept);
            --mKeptStreamCount;
            return true;
        }
    }
    return false;
}

int SamplePrimeLocation::keptStreamSlotFor(SampleStream const* s) const {
    int free = -1;
    for (int i = 0; i < MAX_KEPT_STREAMS; ++i) {
        if (s != nullptr && mKeptStreams[i] == s)
            return i;
        if (free < 0 && !mKeptStreams[i])
            free = i;
    }
    return free;
}

void SamplePrimeLocation::keepJob(SampleStream::PooledReferrerJob* job) {
    SampleStream::setNextKeptLeave(job, mKeptJobs);
    mKeptJobs = job;
}

void SamplePrimeLocation::postPendingLeaves() {
    bool const realtime = MediaQueue::isRealtimeThread();
    if (mKeptStreamCount > 0) {
        for (base::core::SmartPtr<SampleStream>& kept : mKeptStreams) {
            if (!kept)
                continue;
            if (!realtime) {
                kept->removeReferrer(this);
            } else {
                SampleStream::PooledReferrerJob* const job = kept->takeLeaveJob(this);
                if (job == nullptr)
                    continue;
                // The job holds the stream now, so this is not its last reference.
                keepJob(job);
            }
            kept = nullptr;
            --mKeptStreamCount;
        }
    }
    // A queue that refuses one job refuses the next as well: the rest wait for the next call.
    while (mKeptJobs != nullptr) {
        SampleStream::PooledReferrerJob* const job = mKeptJobs;
        SampleStream::PooledReferrerJob* const next = SampleStream::nextKeptLeave(job);
        SampleStream::setNextKeptLeave(job, nullptr);
        if (!SampleStream::postLeaveJob(job)) {
            SampleStream::setNextKeptLeave(job, next);
            return;
        }
        mKeptJobs = next;
    }
    if (mDetachWanted)
        assignStream(nullptr);
    else if (mUpdateRefused)
        postUpdate();
}

bool SamplePrimeLocation::postUpdate() {
    mUpdateRefused = mStream && !mStream->updateReferrer(this);
    return !mUpdateRefused;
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

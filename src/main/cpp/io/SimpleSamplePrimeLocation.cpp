/*
 * Turns a range of frames into an inclusive span of blocks that the stream's block check can test
 * one by one, and posts an update only when that span or the flags change.
 */
#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"

#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"

namespace engine {

bool SimpleSamplePrimeLocation::wantsBlockPrimed(int b) {
    return (mFlags & PRIME_RANGE) != 0 && mFirstBlock <= b && b <= mLastBlock;
}

bool SimpleSamplePrimeLocation::assignStream(SampleStream* s) {
    if (!SamplePrimeLocation::assignStream(s))
        return false;
    // Block -1 matches no range from frame 0 up, so the first range set after a rejoin is posted
    // even if unchanged.
    if (s == nullptr) {
        mFirstBlock = -1;
        mLastBlock = -1;
        mFlags = 0;
    }
    return true;
}

void SimpleSamplePrimeLocation::setSampleDataRange(SampleRange r, bool reversed, unsigned flags) {
    retryPendingLeave();
    // With length 1000, frames 0 to 99 become 900 to 999.
    if (reversed && mStream) {
        int64_t const last = int64_t(mStream->getSampleLength()) - 1;
        r = SampleRange(last - r.end, last - r.start);
    }
    unsigned const previousFlags = mFlags;
    mFlags = flags;
    mRange = r;
    int32_t const first = int32_t(r.start >> SampleStream::BLOCK_SHIFT);
    // Rounds up, and the last block counts as wanted: an end of 100 gives blocks 0 and 1.
    int32_t const lastBlock = int32_t((r.end + SampleStream::BLOCK_SIZE - 1) >> SampleStream::BLOCK_SHIFT);
    if (first == mFirstBlock && lastBlock == mLastBlock && flags == previousFlags && !mUpdateRefused)
        return;
    mFirstBlock = first;
    mLastBlock = lastBlock;
    // A wish that a full queue refused (this range's, or the join's) is posted again by the next call,
    // whatever it asks.
    postUpdate();
}

void SimpleSamplePrimeLocation::deleteOnMediaManagerThread() {
    assignStream(nullptr);
    deleteFromOwner();
    MediaManager::deleteObjectOnQueue(this, &deletePrimeLocation);
}

} // namespace engine

#include "src/main/cpp/io/SampleBlock.h"

#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/WaveSampleFile.h"

namespace engine {

SampleBlock::~SampleBlock() {
    mState.store(DESTROYED, std::memory_order_release);
    setSampleData(nullptr);
}

void SampleBlock::init(SampleStream* stream, int32_t index) {
    mStream = stream;
    mIndex = index;
}

void SampleBlock::setDesiredState(State s, uint64_t nowMs) {
    if (s == mDesiredState)
        return;
    mDesiredState = s;
    mDesiredStateTime = nowMs;
}

void SampleBlock::setSampleData(SampleData* data) {
    if (data)
        data->incrementRefCount();
    SampleData* previous = mData.exchange(data, std::memory_order_acq_rel);
    if (previous)
        previous->decrementRefCount();
}

float SampleBlock::getSampleRate() const {
    return mStream->getSampleRate();
}

unsigned SampleBlock::getNumChannels() const {
    return mStream->getNumChannels();
}

SampleBlock* SampleBlock::getNextBlock() const {
    return mStream->getBlock(uint32_t(mIndex + 1));
}

SampleBlock* SampleBlock::getPreviousBlock() const {
    return mIndex > 0 ? mStream->getBlock(uint32_t(mIndex - 1)) : nullptr;
}

void SampleBlock::loadIfNeeded() {
    if (mDesiredState == IN_MEMORY && getState() == NOT_IN_MEMORY)
        doLoad();
}

bool SampleBlock::unloadIfNeeded(uint64_t nowMs) {
    if (mDesiredState != NOT_IN_MEMORY || getState() != IN_MEMORY)
        return false;
    if (nowMs != 0 && nowMs - mDesiredStateTime <= GRACE_MILLIS)
        return true;
    doFreeSampleData();
    return false;
}

void SampleBlock::doLoad() {
    SampleRange const range = mStream->rangeOfBlock(uint32_t(mIndex));
    WaveSampleFile* const file = mStream->sampleFile();
    base::core::SmartPtr<SampleData> data(file->readRange(range, SIZE));
    int64_t const channels = int64_t(data->numChannels());
    MediaManager::statisticsOnDiskAlloc(channels * SIZE * 4);
    // What came from the disk, in the file's own sample format and only for the frames it holds.
    MediaManager::statisticsOnDiskRead(file->bytesReadForRange(range));
    // Loading only publishes a pointer into a block that had none: no lock.
    setSampleData(data.get());
    mState.store(IN_MEMORY, std::memory_order_release);
}

void SampleBlock::doFreeSampleData() {
    if (getState() != IN_MEMORY)
        return;
    // Only the pointer is taken out while readers are kept away; the memory is freed after they may
    // come back in, so that a reader never spins behind the free itself.
    mStream->lockDataForFree();
    SampleData* data = mData.exchange(nullptr, std::memory_order_acq_rel);
    mState.store(NOT_IN_MEMORY, std::memory_order_release);
    mStream->unlockDataForFree();
    if (data) {
        MediaManager::statisticsOnDiskFree(int64_t(data->length()) * data->numChannels() * 4);
        data->decrementRefCount();
    }
}

} // namespace engine

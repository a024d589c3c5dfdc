// One block of 65536 frames of a sample stream, in memory or not. The media thread loads and frees its
// data; readers on the audio thread see the data pointer (published with release) while they hold the
// stream's data lock, which a free waits for.
#pragma once

#include "src/main/cpp/io/SampleData.h"

#include <atomic>
#include <cstdint>

namespace engine {

class SampleStream;

class SampleBlock {
public:
    enum State : int32_t { NOT_IN_MEMORY = 0, IN_MEMORY = 1, DESTROYED = 2 };
    static constexpr unsigned SIZE = 65536;

    SampleBlock() = default;
    SampleBlock(SampleBlock const&) = delete;
    SampleBlock& operator=(SampleBlock const&) = delete;
    ~SampleBlock();

    void init(SampleStream* stream, int32_t index);
    State getState() const { return State(mState.load(std::memory_order_acquire)); }
    State getDesiredState() const { return mDesiredState; }
    uint64_t getDesiredStateTime() const { return mDesiredStateTime; }
    // Stores s and the time when s differs from the desired state.
    void setDesiredState(State s, uint64_t nowMs);
    // Any thread; the pointer stays valid while the stream's data lock is held.
    SampleData* getSampleData() const { return mData.load(std::memory_order_acquire); }
    // Counted swap: takes a reference to data, drops the one to the previous data.
    void setSampleData(SampleData* data);
    unsigned getSize() const { return SIZE; }
    float getSampleRate() const;
    unsigned getNumChannels() const;
    int32_t getIndex() const { return mIndex; }
    SampleBlock* getNextBlock() const;
    SampleBlock* getPreviousBlock() const;

    // Media thread, under the stream's mutex.
    void loadIfNeeded();
    // True when the block is kept for its grace time.
    bool unloadIfNeeded(uint64_t nowMs);
    // Reads the block's frames from the stream's file (zeros past its end) and counts them.
    void doLoad();
    // Waits until no reader holds the data lock, takes the data out, then frees it outside the lock.
    void doFreeSampleData();

    // A block stops being wanted for this long before it is freed.
    static constexpr uint64_t GRACE_MILLIS = 20000;

private:
    std::atomic<SampleData*> mData{nullptr};
    std::atomic<int32_t> mState{NOT_IN_MEMORY};
    State mDesiredState = NOT_IN_MEMORY;
    uint64_t mDesiredStateTime = 0;
    SampleStream* mStream = nullptr;
    int32_t mIndex = -1;
};

} // namespace engine

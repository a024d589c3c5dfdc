// A loaded sample file played from memory block by block.
//
// The file is divided into blocks of 65536 frames; only the blocks some prime location wants are held in
// memory. Threads: the model thread makes and opens a stream (through its media item) and assigns prime
// locations; the audio thread and background tasks read samples (holding the data lock) and move
// prime-location ranges; the media thread runs the referrer jobs, the block check (loading wanted blocks
// at once, freeing unwanted ones 20 s after they stopped being wanted) and the poll of a file that is
// still being written. Locks, outermost first: the media mutex, the stream's spin mutex (blocks' states,
// referrer entries, the file, the length), the data lock (a reader count, -1000 while block data is
// being taken out). A reader never waits for the disk: a block not in memory reads as zeros and counts
// a read underrun. A location that joins, moves its range or leaves on a real-time thread posts its wish
// with a job from the stream's own pool, made with the stream, so that the audio thread allocates and
// frees nothing; the job comes back to the pool once the media thread ran it, and an empty pool refuses
// (and counts) instead of waiting. A leave's job holds a reference of its own, so the location's
// reference is never the stream's last there. Reference counted; destroyed on the media thread by the
// item's delete job.
#pragma once

#include "base/core/ConcurrentQueue.h"
#include "base/core/Mutex.h"
#include "base/core/String.h"
#include "src/main/cpp/io/GrowableChunkedArray.h"
#include "src/main/cpp/io/MediaStream.h"
#include "src/main/cpp/io/SampleBlock.h"
#include "src/main/cpp/io/SampleDescription.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Filename;
class SamplePrimeLocation;
class SamplePrimeLocationEntry;
class WaveSampleFile;

// 65536 zero floats: what a read returns when there is nothing to read.
extern float const SAMPLE_STREAM_ZERO_BUFFER[65536];

class SampleStream : public MediaStream {
public:
    static constexpr unsigned BLOCK_SIZE = 65536;
    static constexpr unsigned BLOCK_SHIFT = 16;
    // Shorter files are meant to stay in memory whole.
    static constexpr uint64_t KEEP_IN_RAM_BELOW = 100000;
    // The jobs a stream keeps for the updates and leaves posted on real-time threads, and the blocks their
    // entries have room for at first (a longer stream's jobs grow on the media thread).
    static constexpr int UPDATE_JOB_POOL_SIZE = 64;
    static constexpr uint32_t UPDATE_JOB_INITIAL_BLOCKS = 64;

    explicit SampleStream(MediaItem* item);
    ~SampleStream() override;

    // ---- set-up and queries (model thread and media thread) ----

    // Opens the WAVE file in the streaming mode and takes its shape; a file still being written is
    // polled on the media thread. The file's exceptions reach the caller.
    void openFile(Filename const* name, uint64_t fileOffset);
    // Grows the block count to cover n frames (it never shrinks).
    void setSampleLength(uint64_t n);
    void setSampleRate(float rate);
    void setNumChannels(unsigned channels) { mChannels = channels; }
    float getSampleRate() const { return mSampleRate; }
    float getSampleRateInv() const { return mSampleRateInv; }
    unsigned getNumChannels() const { return mChannels; }
    uint64_t getSampleLength() const { return mLength.load(std::memory_order_acquire); }
    uint32_t getBlockCount() const { return mBlockCount.load(std::memory_order_acquire); }
    unsigned getBlockSize() const { return BLOCK_SIZE; }
    // Null when i is not below the block count.
    SampleBlock* getBlock(uint32_t i);
    base::core::SpinMutex& getMutex() { return mMutex; }
    WaveSampleFile* sampleFile() const { return mFile.get(); }
    SampleDescription description() const;
    base::core::String const& getFileName() const { return mFileName; }

    // Block arithmetic (32-bit block positions).
    static int32_t getBlockForPosition(int64_t pos) { return int32_t(pos >> BLOCK_SHIFT); }
    static int32_t getPositionInBlock(int64_t pos) { return int32_t(pos & (BLOCK_SIZE - 1)); }
    SampleRange rangeOfBlock(uint32_t i) const;
    unsigned sizeOfBlock(uint32_t i) const;
    bool intersectsBlock(uint32_t i, SampleRange r) const;
    static int32_t getFirstBlock(SampleRange r) { return int32_t(r.start >> BLOCK_SHIFT); }
    int32_t getLastBlock(SampleRange r) const;
    bool shouldKeepEntireSampleInRam() const { return getSampleLength() < KEEP_IN_RAM_BELOW; }

    // ---- referrers (any thread) ----

    // False as updateReferrer is: the new entry was refused on a real-time thread.
    bool addReferrer(SamplePrimeLocation* l);
    // False when the new entry was refused on a real-time thread (the wish is then dropped): a full
    // queue, no pooled job left, or a pooled job too small for the stream's blocks (it then goes to the
    // media thread to grow the pool's jobs).
    bool updateReferrer(SamplePrimeLocation* l);
    // The updates refused on real-time threads for want of a pooled job or room in the queue.
    uint64_t getRefusedUpdateCount() const { return mRefusedUpdates.load(std::memory_order_relaxed); }
    // The pooled jobs not in use now.
    int getIdleUpdateJobCount() const;
    // Model thread (a thread that may allocate and wait): posts the removal of l's entry.
    void removeReferrer(SamplePrimeLocation* l);

    // A real-time thread's removal of a location's entry, in a pooled job that holds a reference on the
    // stream until the media thread has run it.
    class PooledReferrerJob;
    // Real-time thread, for l, which holds this stream: a pooled job that removes l's entry, not posted
    // yet; null (counted) when the pool has none left. No allocation.
    PooledReferrerJob* takeLeaveJob(SamplePrimeLocation* l);
    // Posts a leave's job; false (counted) when a full queue refused it on a real-time thread, the job
    // staying the caller's to post again. Once posted, the job may run and let the stream go at once: the
    // caller touches neither afterwards.
    static bool postLeaveJob(PooledReferrerJob* job);
    // The leave is no longer wanted (its location joined the stream again before the job was posted):
    // the job goes back to its pool without running. The caller holds the stream.
    static void cancelLeaveJob(PooledReferrerJob* job);
    static SampleStream* streamOfLeaveJob(PooledReferrerJob const* job);
    // A location chains the leave jobs it keeps through the jobs themselves (no allocation); a job that
    // is posted or called off leaves the chain first.
    static PooledReferrerJob* nextKeptLeave(PooledReferrerJob const* job);
    static void setNextKeptLeave(PooledReferrerJob* job, PooledReferrerJob* next);
    // The leaves refused on real-time threads, for want of a pooled job or of room in the queue.
    uint64_t getRefusedLeaveCount() const { return mRefusedLeaves.load(std::memory_order_relaxed); }
    // The blocks' wanted states are to be evaluated again (at once when the queue is not real-time).
    void markSamplePrimingDirty();
    bool calculateDesiredState(int b) const;
    // The job bodies; the caller holds the media mutex and the stream's mutex.
    void addReferrerInMediaManagerThread(SamplePrimeLocationEntry* entry);
    void updateReferrerInMediaManagerThread(SamplePrimeLocationEntry* entry);
    void removeReferrerInMediaManagerThread(SamplePrimeLocation* l, bool evaluate);
    // Under the media mutex and the stream's mutex: the block check now; file errors are reported as one
    // line "SampleStream exception:" and the message.
    void invalidateSamplePrimingOnMediaManagerThread();
    // The block check; the caller holds the media mutex and the stream's mutex. A time of 0 frees every
    // unwanted block at once. A block whose read fails ends the check and stays wanted: the next check
    // (the media thread's next pass) reads it again; only its first failure is thrown.
    void checkIfIoIsNeeded(uint64_t nowMs);
    // The poll job's body: takes the length of a file being written elsewhere, and polls again in the
    // next pass of the media thread while it is still being written.
    void onPollRecordingSample();

    // ---- reading (audio thread and background tasks, holding the data lock) ----

    // count (at most 65536) samples of the channel from frame pos: a pointer into block data when no
    // block boundary is crossed, else scratch (count floats); zeros and a read underrun where a block is
    // not in memory.
    float const* getPtr(int stream, int channel, int64_t pos, int count, float* scratch, bool& underrun);
    float const* getSampleDataPtr(int channel, int64_t pos, int count, float* scratch, bool& underrun) {
        return getPtr(0, channel, pos, count, scratch, underrun);
    }
    float const* getDataPtr(int channel, int64_t pos, int count, float* scratch, bool& underrun) {
        return getPtr(0, channel, pos, count, scratch, underrun);
    }
    // Reversed: the count samples from frame length - count - 1 - pos, last first, always in scratch.
    float const* getDataPtr(bool reversed, int channel, int64_t pos, int count, float* scratch, bool& underrun);
    // Copies count samples into dst; zeros outside the stream and where a block is not in memory.
    void readData(float* dst, int channel, int64_t pos, int count);
    // Spins only while block data is being taken out.
    void lockData();
    void unlockData() { mDataLock.fetch_sub(1, std::memory_order_release); }

    // The media thread's side of the data lock: spins until no reader holds it.
    void lockDataForFree();
    void unlockDataForFree() { mDataLock.store(0, std::memory_order_release); }

private:
    static constexpr int32_t FREEING = -1000;

    // A real-time thread's update, with a pooled job.
    bool updateReferrerWithPooledJob(SamplePrimeLocation* l);
    // Media thread: every idle pooled job gets room for the stream's blocks.
    void growIdleUpdateJobs();

    // The channel's samples of block b in memory, or null.
    float const* blockSamples(uint32_t b, int stream, int channel);
    SamplePrimeLocationEntry* makeEntry(SamplePrimeLocation* l);
    void freeEntries();

    GrowableChunkedArray<SampleBlock, 64> mBlocks;
    base::core::SpinMutex mMutex{16};
    std::atomic<uint32_t> mBlockCount{0};
    unsigned mChannels = 0;
    float mSampleRate = 0;
    float mSampleRateInv = 0;
    std::atomic<uint64_t> mLength{0};
    std::unique_ptr<WaveSampleFile> mFile;
    // The block whose last load failed (-1 none), so that its retries report nothing new; media thread.
    int64_t mFailedBlock = -1;
    base::core::String mFileName;
    std::atomic<int32_t> mDataLock{0};
    std::vector<SamplePrimeLocationEntry*> mEntries;
    std::atomic<bool> mPrimingDirty{false};
    // The idle pooled jobs; a job in use holds a reference on the stream.
    base::core::ConcurrentQueue mUpdateJobPool{UPDATE_JOB_POOL_SIZE};
    std::atomic<int> mIdleUpdateJobs{0};
    std::atomic<uint64_t> mRefusedUpdates{0};
    std::atomic<uint64_t> mRefusedLeaves{0};
};

} // namespace engine

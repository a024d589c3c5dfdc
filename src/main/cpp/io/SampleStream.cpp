#include "src/main/cpp/io/SampleStream.h"

#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/MediaQueue.h"
#include "src/main/cpp/io/PollRecordingSampleJob.h"
#include "src/main/cpp/io/SamplePrimeLocation.h"
#include "src/main/cpp/io/SamplePrimeLocationEntry.h"
#include "src/main/cpp/io/WaveSampleFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <xmmintrin.h>

namespace engine {

float const SAMPLE_STREAM_ZERO_BUFFER[65536] = {};

// A prime location's wish posted from a real-time thread: an update of its entry, built in the job's own
// storage there and copied into an allocation of its own on the media thread, or the removal of its
// entry (a leave). A job whose storage is too small for the stream's blocks carries no entry and grows the
// idle jobs instead. While it is in use the job holds a reference on its stream; once run it goes back to
// the stream's pool.
class SampleStream::PooledReferrerJob final : public MediaQueueJob {
public:
    explicit PooledReferrerJob(SampleStream* stream) : mStream(stream) { grow(UPDATE_JOB_INITIAL_BLOCKS); }
    ~PooledReferrerJob() override { std::free(mStorage); }
    PooledReferrerJob(PooledReferrerJob const&) = delete;
    PooledReferrerJob& operator=(PooledReferrerJob const&) = delete;

    SampleStream* stream() const { return mStream; }
    uint32_t capacity() const { return mCapacity; }
    // The next of a location's kept leaves, chained through their jobs.
    PooledReferrerJob* nextKept = nullptr;
    // Any thread: the entry of the location's wishes over count blocks (at most the capacity), or none.
    void prepare(SamplePrimeLocation* l, uint32_t count) {
        mEntry = l != nullptr ? SamplePrimeLocationEntry::createIn(mStorage, l, count) : nullptr;
    }
    // Any thread: the removal of l's entry.
    void prepareLeave(SamplePrimeLocation* l) {
        mEntry = nullptr;
        mLeaving = l;
    }
    // Media thread (or a thread that may allocate): room for count blocks.
    void grow(uint32_t count) {
        if (count <= mCapacity && mStorage != nullptr)
            return;
        void* storage = std::malloc(SamplePrimeLocationEntry::sizeFor(count));
        if (storage == nullptr)
            throw std::bad_alloc();
        std::free(mStorage);
        mStorage = storage;
        mCapacity = count;
    }

    void perform() override {
        if (SamplePrimeLocation* leaving = mLeaving) {
            mLeaving = nullptr;
            base::core::SpinLockGuard guard(mStream->getMutex());
            mStream->removeReferrerInMediaManagerThread(leaving, false);
            // The blocks it wanted are evaluated now (they go after their grace time).
            mStream->mPrimingDirty.store(true);
            mStream->checkIfIoIsNeeded(uint64_t(MediaManager::now()));
            return;
        }
        SamplePrimeLocationEntry const* entry = mEntry;
        mEntry = nullptr;
        if (entry == nullptr) {
            mStream->growIdleUpdateJobs();
            grow(mStream->getBlockCount());
            return;
        }
        SamplePrimeLocationEntry* own = SamplePrimeLocationEntry::copy(*entry);
        base::core::SpinLockGuard guard(mStream->getMutex());
        mStream->updateReferrerInMediaManagerThread(own);
    }
    // Back to the pool, then the stream's reference goes (which may destroy the stream and the pool with
    // this job: nothing of the job is touched afterwards).
    void dispose() override {
        SampleStream* stream = mStream;
        mEntry = nullptr;
        mLeaving = nullptr;
        nextKept = nullptr;
        stream->mIdleUpdateJobs.fetch_add(1, std::memory_order_relaxed);
        stream->mUpdateJobPool.push(this);
        stream->decrementRefCount();
    }

private:
    SampleStream* const mStream;
    void* mStorage = nullptr;
    uint32_t mCapacity = 0;
    SamplePrimeLocationEntry* mEntry = nullptr;
    SamplePrimeLocation* mLeaving = nullptr;
};

SampleStream::SampleStream(MediaItem* item) : MediaStream(item) {
    for (int i = 0; i < UPDATE_JOB_POOL_SIZE; ++i) {
        auto* job = new PooledReferrerJob(this);
        mUpdateJobPool.push(job);
    }
    mIdleUpdateJobs.store(UPDATE_JOB_POOL_SIZE, std::memory_order_relaxed);
}

SampleStream::~SampleStream() {
    // Every pooled job is back: a job in use holds a reference.
    void* job;
    while (mUpdateJobPool.tryPop(job))
        delete static_cast<PooledReferrerJob*>(job);
    {
        base::core::SpinLockGuard guard(mMutex);
        mPrimingDirty.store(true);
        try {
            checkIfIoIsNeeded(0);
        } catch (base::core::Exception const&) {
            // A block still wanted whose read fails: it goes with the stream anyway.
        }
        // Blocks some entry still wanted go as well.
        for (uint32_t b = 0; b < getBlockCount(); ++b)
            mBlocks.get(b).doFreeSampleData();
        if (mFile)
            mFile->close();
        freeEntries();
    }
    mFile.reset();
}

void SampleStream::openFile(Filename const* name, uint64_t fileOffset) {
    mFileName = name->getPath();
    mFile = std::make_unique<WaveSampleFile>();
    mFile->open(name, fileOffset, SampleFile::READ_STREAMING);
    SampleDescription const& d = mFile->getDescription();
    mChannels = d.channels;
    setSampleRate(float(d.sampleRate));
    setSampleLength(d.length);
    if (mFile->isCurrentlyBeingWrittenElseWhere())
        addJob(new PollRecordingSampleJob(this));
}

void SampleStream::setSampleLength(uint64_t n) {
    uint32_t const wanted = n == 0 ? 0 : uint32_t(((n - 1) >> BLOCK_SHIFT) + 1);
    uint32_t const count = getBlockCount();
    if (wanted > count) {
        mBlocks.reserve(wanted);
        for (uint32_t b = count; b < wanted; ++b)
            mBlocks.get(b).init(this, int32_t(b));
    }
    // The length before the count, so that a reader that sees a block also sees frames for it.
    mLength.store(n, std::memory_order_release);
    if (wanted > count)
        mBlockCount.store(wanted, std::memory_order_release);
}

void SampleStream::setSampleRate(float rate) {
    mSampleRate = rate;
    mSampleRateInv = rate != 0 ? 1.0f / rate : 0.0f;
}

SampleBlock* SampleStream::getBlock(uint32_t i) {
    return i < getBlockCount() ? &mBlocks.get(i) : nullptr;
}

SampleDescription SampleStream::description() const {
    return mFile ? mFile->getDescription() : SampleDescription();
}

SampleRange SampleStream::rangeOfBlock(uint32_t i) const {
    uint32_t const start = i << BLOCK_SHIFT;
    uint64_t const end = std::min<uint64_t>(uint64_t(start) + BLOCK_SIZE, getSampleLength());
    return SampleRange(start, int64_t(end));
}

unsigned SampleStream::sizeOfBlock(uint32_t i) const {
    if (i + 1 < getBlockCount())
        return BLOCK_SIZE;
    return unsigned(getSampleLength() - (uint64_t(i) << BLOCK_SHIFT));
}

bool SampleStream::intersectsBlock(uint32_t i, SampleRange r) const {
    uint32_t const start = i << BLOCK_SHIFT;
    int64_t const end = int64_t(std::min<uint64_t>(uint64_t(start) + BLOCK_SIZE, getSampleLength()));
    return end >= r.start && r.end >= int64_t(start);
}

int32_t SampleStream::getLastBlock(SampleRange r) const {
    if (r.end == 0)
        return -1;
    return std::min(int32_t(getBlockCount()) - 1, int32_t((r.end - 1) >> BLOCK_SHIFT));
}

// ---- referrers ----

SamplePrimeLocationEntry* SampleStream::makeEntry(SamplePrimeLocation* l) {
    return SamplePrimeLocationEntry::create(l, getBlockCount());
}

bool SampleStream::addReferrer(SamplePrimeLocation* l) {
    // A real-time thread (a sampler's voice starting a zone) takes a pooled job, as an update does: the
    // media thread adds a location that the stream does not list yet. A refused entry is the location's
    // to post again.
    if (MediaQueue::isRealtimeThread())
        return updateReferrerWithPooledJob(l);
    MediaManager::AddReferrerJob* job = new MediaManager::AddReferrerJob(this, makeEntry(l));
    bool const posted = MediaManager::addJob(job);
    if (!posted)
        delete job;
    markSamplePrimingDirty();
    return posted;
}

bool SampleStream::updateReferrer(SamplePrimeLocation* l) {
    if (MediaQueue::isRealtimeThread())
        return updateReferrerWithPooledJob(l);
    MediaManager::UpdateReferrerJob* job = new MediaManager::UpdateReferrerJob(this, makeEntry(l));
    bool const posted = MediaManager::addJob(job);
    if (!posted)
        delete job;
    markSamplePrimingDirty();
    return posted;
}

bool SampleStream::updateReferrerWithPooledJob(SamplePrimeLocation* l) {
    void* slot = nullptr;
    if (!mUpdateJobPool.tryPop(slot)) {
        mRefusedUpdates.fetch_add(1, std::memory_order_relaxed);
        markSamplePrimingDirty();
        return false;
    }
    mIdleUpdateJobs.fetch_sub(1, std::memory_order_relaxed);
    auto* job = static_cast<PooledReferrerJob*>(slot);
    uint32_t const count = getBlockCount();
    bool const fits = count <= job->capacity();
    // Too small: the job goes to grow the pool, and the wish waits for the location's next update.
    job->prepare(fits ? l : nullptr, count);
    // The caller's location holds the stream, so this reference is never the last one here.
    incrementRefCount();
    bool const posted = MediaManager::addJob(job);
    if (!posted)
        job->dispose();
    if (!posted || !fits)
        mRefusedUpdates.fetch_add(1, std::memory_order_relaxed);
    markSamplePrimingDirty();
    return posted && fits;
}

int SampleStream::getIdleUpdateJobCount() const {
    return mIdleUpdateJobs.load(std::memory_order_relaxed);
}

void SampleStream::growIdleUpdateJobs() {
    uint32_t const count = getBlockCount();
    std::vector<PooledReferrerJob*> idle;
    idle.reserve(UPDATE_JOB_POOL_SIZE);
    void* slot;
    while (mUpdateJobPool.tryPop(slot))
        idle.push_back(static_cast<PooledReferrerJob*>(slot));
    for (PooledReferrerJob* job : idle) {
        try {
            job->grow(count);
        } catch (std::bad_alloc const&) {
            // It stays as small as it was and asks again when it is next taken.
        }
        mUpdateJobPool.push(job);
    }
}

void SampleStream::removeReferrer(SamplePrimeLocation* l) {
    // The location may be deleted right after this: its entry must go first, so the removal cannot be
    // dropped. A location leaves on a real-time thread with a pooled job (takeLeaveJob), never here.
    if (!MediaManager::removeReferrerFromStream(this, l))
        QUENDA_ILLEGAL_STATE("a prime location leaves its stream on a real-time thread");
    markSamplePrimingDirty();
}

SampleStream::PooledReferrerJob* SampleStream::takeLeaveJob(SamplePrimeLocation* l) {
    void* slot = nullptr;
    if (!mUpdateJobPool.tryPop(slot)) {
        mRefusedLeaves.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    mIdleUpdateJobs.fetch_sub(1, std::memory_order_relaxed);
    auto* job = static_cast<PooledReferrerJob*>(slot);
    job->prepareLeave(l);
    // The caller's location holds the stream, so this reference is never the last one here.
    incrementRefCount();
    return job;
}

bool SampleStream::postLeaveJob(PooledReferrerJob* job) {
    SampleStream* const stream = job->stream();
    // The job marks the priming dirty when it runs: once posted, it may already have let the stream go.
    if (MediaManager::addJob(job))
        return true;
    stream->mRefusedLeaves.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void SampleStream::cancelLeaveJob(PooledReferrerJob* job) {
    job->dispose();
}

SampleStream* SampleStream::streamOfLeaveJob(PooledReferrerJob const* job) {
    return job->stream();
}

SampleStream::PooledReferrerJob* SampleStream::nextKeptLeave(PooledReferrerJob const* job) {
    return job->nextKept;
}

void SampleStream::setNextKeptLeave(PooledReferrerJob* job, PooledReferrerJob* next) {
    job->nextKept = next;
}

void SampleStream::markSamplePrimingDirty() {
    mPrimingDirty.store(true, std::memory_order_seq_cst);
    if (!MediaManager::isRealtime())
        invalidateSamplePrimingOnMediaManagerThread();
}

bool SampleStream::calculateDesiredState(int b) const {
    for (SamplePrimeLocationEntry const* entry : mEntries)
        if (entry->wants(uint32_t(b)))
            return true;
    return false;
}

void SampleStream::addReferrerInMediaManagerThread(SamplePrimeLocationEntry* entry) {
    mEntries.push_back(entry);
    mPrimingDirty.store(true);
    checkIfIoIsNeeded(uint64_t(MediaManager::now()));
}

void SampleStream::updateReferrerInMediaManagerThread(SamplePrimeLocationEntry* entry) {
    auto it = std::find_if(mEntries.begin(), mEntries.end(),
                           [entry](SamplePrimeLocationEntry* e) { return e->getLocation() == entry->getLocation(); });
    if (it != mEntries.end()) {
        SamplePrimeLocationEntry::destroy(*it);
        mEntries.erase(it);
    }
    mEntries.push_back(entry);
    mPrimingDirty.store(true);
    checkIfIoIsNeeded(uint64_t(MediaManager::now()));
}

void SampleStream::removeReferrerInMediaManagerThread(SamplePrimeLocation* l, bool evaluate) {
    auto it = std::find_if(mEntries.begin(), mEntries.end(),
                           [l](SamplePrimeLocationEntry* e) { return e->getLocation() == l; });
    if (it != mEntries.end()) {
        SamplePrimeLocationEntry::destroy(*it);
        mEntries.erase(it);
        return;
    }
    if (evaluate) {
        mPrimingDirty.store(true);
        checkIfIoIsNeeded(uint64_t(MediaManager::now()));
    }
}

void SampleStream::invalidateSamplePrimingOnMediaManagerThread() {
    MediaManager::lockMutex();
    try {
        base::core::SpinLockGuard guard(mMutex);
        mPrimingDirty.store(true);
        checkIfIoIsNeeded(uint64_t(MediaManager::now()));
    } catch (base::core::Exception const& e) {
        base::core::getOut()->writeLine(base::core::StringBuilder("SampleStream exception:") + e.getMessage());
    }
    MediaManager::unlockMutex();
}

void SampleStream::checkIfIoIsNeeded(uint64_t nowMs) {
    if (!mPrimingDirty.exchange(false))
        return;
    uint32_t const count = getBlockCount();
    for (uint32_t b = 0; b < count; ++b) {
        SampleBlock& block = mBlocks.get(b);
        block.setDesiredState(calculateDesiredState(int(b)) ? SampleBlock::IN_MEMORY : SampleBlock::NOT_IN_MEMORY,
                              nowMs);
    }
    bool recheck = false;
    for (uint32_t b = 0; b < count; ++b) {
        SampleBlock& block = mBlocks.get(b);
        try {
            block.loadIfNeeded();
        } catch (base::core::Exception const&) {
            // A read error can be transient (a file still being copied, a share that went away for a
            // moment): the block stays wanted, so the next pass asks for it again. The check ends here;
            // the error is reported once, not at every retry of the same block.
            mPrimingDirty.store(true);
            bool const firstFailure = mFailedBlock != int64_t(b);
            mFailedBlock = int64_t(b);
            if (firstFailure)
                throw;
            return;
        }
        // Loaded, or no longer wanted: a later failure of the block is news again.
        if (int64_t(b) == mFailedBlock &&
            (block.getState() == SampleBlock::IN_MEMORY || block.getDesiredState() != SampleBlock::IN_MEMORY))
            mFailedBlock = -1;
        if (block.unloadIfNeeded(nowMs))
            recheck = true;
    }
    if (recheck)
        mPrimingDirty.store(true);
}

void SampleStream::onPollRecordingSample() {
    bool stillWritten = false;
    {
        base::core::SpinLockGuard guard(mMutex);
        mFile->rereadHeader();
        setSampleLength(mFile->getDescription().length);
        stillWritten = mFile->isCurrentlyBeingWrittenElseWhere();
    }
    if (!stillWritten || !MediaManager::isRealtime())
        return;
    MediaQueue& queue = MediaManager::getQueue();
    // Once per pass: the pass ends, the I/O check runs and other jobs get their turn.
    if (queue.isInMediaManagerThread()) {
        queue.enqueueForNextPass(new PollRecordingSampleJob(this));
        return;
    }
    // Run elsewhere (a full ring ran it on its posting thread): queue the next poll without running it
    // here again; when even that finds the ring full, this poll is the last.
    auto* next = new PollRecordingSampleJob(this);
    if (!queue.push(next))
        delete next;
}

void SampleStream::freeEntries() {
    for (SamplePrimeLocationEntry* entry : mEntries)
        SamplePrimeLocationEntry::destroy(entry);
    mEntries.clear();
}

// ---- reading (real-time) ----

float const* SampleStream::blockSamples(uint32_t b, int stream, int channel) {
    SampleData* data = mBlocks.get(b).getSampleData();
    if (data == nullptr || unsigned(channel) >= data->numChannels() || unsigned(stream) >= data->numStreams())
        return nullptr;
    return data->data(unsigned(channel), unsigned(stream));
}

float const* SampleStream::getPtr(int stream, int channel, int64_t pos, int count, float* scratch, bool& underrun) {
    int32_t const b = getBlockForPosition(pos);
    int32_t const o = getPositionInBlock(pos);
    int32_t const k = o + count - int32_t(BLOCK_SIZE);
    int32_t const blocks = int32_t(getBlockCount());
    if (b == -1 && k > 0) {
        // Starts before frame 0 and ends in block 0.
        int32_t const zeros = int32_t(BLOCK_SIZE) - o;
        std::memset(scratch, 0, size_t(zeros) * sizeof(float));
        float const* first = blocks > 0 ? blockSamples(0, stream, channel) : nullptr;
        if (first)
            std::memcpy(scratch + zeros, first, size_t(k) * sizeof(float));
        else
            std::memset(scratch + zeros, 0, size_t(k) * sizeof(float));
        if (blocks > 0 && first == nullptr) {
            MediaManager::statisticsOnReadUnderrun();
            underrun = true;
        }
        return scratch;
    }
    if (b < 0 || b >= blocks)
        return SAMPLE_STREAM_ZERO_BUFFER;
    float const* samples = blockSamples(uint32_t(b), stream, channel);
    if (samples == nullptr) {
        MediaManager::statisticsOnReadUnderrun();
        underrun = true;
        return SAMPLE_STREAM_ZERO_BUFFER;
    }
    if (k <= 0)
        return samples + o;
    int32_t const head = int32_t(BLOCK_SIZE) - o;
    std::memcpy(scratch, samples + o, size_t(head) * sizeof(float));
    float const* next = b + 1 < blocks ? blockSamples(uint32_t(b + 1), stream, channel) : nullptr;
    if (next) {
        std::memcpy(scratch + head, next, size_t(k) * sizeof(float));
    } else {
        std::memset(scratch + head, 0, size_t(k) * sizeof(float));
        if (b + 1 < blocks) {
            // The rest of the read is silence too: the caller must know.
            MediaManager::statisticsOnReadUnderrun();
            underrun = true;
        }
    }
    return scratch;
}

float const* SampleStream::getDataPtr(bool reversed, int channel, int64_t pos, int count, float* scratch,
                                      bool& underrun) {
    if (!reversed)
        return getPtr(0, channel, pos, count, scratch, underrun);
    int64_t const start = int64_t(getSampleLength()) - count - 1 - pos;
    float const* forward = getPtr(0, channel, start, count, scratch, underrun);
    if (forward == scratch) {
        std::reverse(scratch, scratch + count);
    } else {
        for (int i = 0; i < count; ++i)
            scratch[i] = forward[count - 1 - i];
    }
    return scratch;
}

void SampleStream::readData(float* dst, int channel, int64_t pos, int count) {
    int32_t const blocks = int32_t(getBlockCount());
    while (count > 0) {
        int n;
        float const* samples = nullptr;
        if (pos < 0) {
            n = int(std::min<int64_t>(count, -pos));
        } else {
            int64_t const b = pos >> BLOCK_SHIFT;
            if (b >= blocks) {
                n = count;
            } else {
                int32_t const o = getPositionInBlock(pos);
                n = std::min(count, int(BLOCK_SIZE) - o);
                samples = blockSamples(uint32_t(b), 0, channel);
                if (samples)
                    samples += o;
                else
                    MediaManager::statisticsOnReadUnderrun();
            }
        }
        if (samples)
            std::memcpy(dst, samples, size_t(n) * sizeof(float));
        else
            std::memset(dst, 0, size_t(n) * sizeof(float));
        dst += n;
        pos += n;
        count -= n;
    }
}

void SampleStream::lockData() {
    for (;;) {
        int32_t readers = mDataLock.load(std::memory_order_acquire);
        if (readers == FREEING) {
            _mm_pause();
            continue;
        }
        if (mDataLock.compare_exchange_weak(readers, readers + 1, std::memory_order_acquire))
            return;
    }
}

void SampleStream::lockDataForFree() {
    for (;;) {
        int32_t expected = 0;
        if (mDataLock.compare_exchange_weak(expected, FREEING, std::memory_order_acquire))
            return;
        _mm_pause();
    }
}

} // namespace engine

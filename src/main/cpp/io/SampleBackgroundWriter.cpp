/*
 * Writes recorded audio to WAVE files on a background thread, so that the recording side does no
 * file work. The queue methods collect frames in two staging arrays, copy them into pool blocks
 * and push tasks; on the writer thread runTask opens, writes and closes the file. Each side has
 * its own state: the queueing side the frame counts and mAudioFailed, the writer side mFile, mPath
 * and mError, with tasks carrying what passes between them. A file takes an open, then data and
 * markers, then a close, which reports the length and the error message.
 */
#include "src/main/cpp/io/SampleBackgroundWriter.h"

#include "base/core/Assert.h"
#include "base/core/FilePath.h"
#include "base/core/FileSystem.h"
#include "base/core/ProcessStart.h"
#include "base/core/Semaphore.h"
#include "base/core/StandardStreams.h"
#include "base/core/TemporaryAllocator.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/SampleWriterTask.h"
#include "src/main/cpp/io/WaveSampleFile.h"
#include "src/main/cpp/io/WriterThread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace mvr::core {

// makeTask and release both look up the pool by this size, so a task goes back to where it came
// from.
constexpr unsigned long TASK_BLOCK_SIZE = 128;
static_assert(sizeof(SampleWriterTask) <= TASK_BLOCK_SIZE, "a task must fit one message-pool block");

namespace {

// ---- the block pool: 1024 blocks in one zeroed area, claimed through an occupancy bitmap ----

class BlockPool {
public:
    BlockPool() {
        mBlocks = static_cast<AudioPoolBlock*>(
            std::aligned_alloc(16, sizeof(AudioPoolBlock) * SampleBackgroundWriter::POOL_BLOCKS));
        if (mBlocks == nullptr)
            throw std::bad_alloc();
        // Writing every byte also makes the system back the memory now instead of at a block's
        // first use. Later claims do not clear a block: it still holds its last owner's samples,
        // so a reader must stop at the task's frame count.
        std::memset(static_cast<void*>(mBlocks), 0, sizeof(AudioPoolBlock) * SampleBackgroundWriter::POOL_BLOCKS);
    }
    ~BlockPool() { std::free(mBlocks); }

    // Real time. Null when no block is free after one attempt per block.
    AudioPoolBlock* claim() {
        for (int attempt = 0; attempt < SampleBackgroundWriter::POOL_BLOCKS; ++attempt) {
            // The shared counter makes the search go round the pool instead of starting at block
            // 0. Counter value 1061 gives index 37, which is bit 5 of word 1. As 1024 divides
            // 2^32, the counter can wrap without a jump in the order.
            uint32_t const index = mClaimCounter.fetch_add(1, std::memory_order_relaxed) %
                                   uint32_t(SampleBackgroundWriter::POOL_BLOCKS);
            std::atomic<uint32_t>& word = mBitmap[index / 32];
            uint32_t const bit = 1u << (index % 32);
            uint32_t bits = word.load(std::memory_order_relaxed);
            while ((bits & bit) == 0) {
                // A failed exchange reloads bits. If just a neighbour's bit changed, or the
                // failure was spurious, the loop tries the same block again; if another thread
                // took the block, the search moves on. Acquire pairs with the release order in
                // release(), so the previous owner's accesses are over before the new owner's
                // begin.
                if (word.compare_exchange_weak(bits, bits | bit, std::memory_order_acquire)) {
                    mInUse.fetch_add(1, std::memory_order_relaxed);
                    return &mBlocks[index];
                }
            }
        }
        return nullptr;
    }

    void release(AudioPoolBlock* block) {
        if (block < mBlocks || block >= mBlocks + SampleBackgroundWriter::POOL_BLOCKS)
            QUENDA_ILLEGAL_STATE("Tried to release chunk from MemoryPool with invalid pointer.");
        uint32_t const index = uint32_t(block - mBlocks);
        uint32_t const bit = 1u << (index % 32);
        // From here on another thread may claim the block, so its last use must lie before this
        // call. fetch_and returns the word as it was, which is how a block that is already free is
        // noticed.
        uint32_t const before = mBitmap[index / 32].fetch_and(~bit, std::memory_order_release);
        if ((before & bit) == 0)
            QUENDA_ILLEGAL_STATE("Tried to release chunk from MemoryPool with invalid pointer.");
        mInUse.fetch_sub(1, std::memory_order_relaxed);
    }

    int inUse() const { return mInUse.load(std::memory_order_relaxed); }

private:
    AudioPoolBlock* mBlocks = nullptr;
    std::atomic<uint32_t> mBitmap[SampleBackgroundWriter::POOL_BLOCKS / 32] = {};
    std::atomic<uint32_t> mClaimCounter{0};
    // Changed just after the bitmap, so a reader may briefly see a count that lags behind it. It
    // feeds the statistics; claim decides by the bitmap alone.
    std::atomic<int32_t> mInUse{0};
};

// Built by the first call, once even if threads race for it. WriterAtStart and the writer's
// constructor call it early, so the allocation is done before handOver needs a block.
BlockPool& blockPool() {
    static BlockPool pool;
    return pool;
}

// The "Sample writer" thread object (not started: the first writer starts it), then the block pool.
struct WriterAtStart {
    WriterAtStart() {
        WriterThread::get();
        blockPool();
    }
};
WriterAtStart const writerAtStart QUENDA_AT_PROCESS_START(22);

void reportPoolFill() {
    engine::MediaManager::statisticsWriteBufferStats(blockPool().inUse(), SampleBackgroundWriter::POOL_BLOCKS);
}

std::atomic<base::core::String (*)()> projectDirectorySource{nullptr};

constexpr size_t MAX_COMPONENT_BYTES = 200;

// Any failure of a file step fails the file; none may end the writer thread.
base::core::IOException asIoException(base::core::Exception const& e) {
    // An IOException is passed on as one; from other exceptions just the message is kept.
    if (auto const* io = dynamic_cast<base::core::IOException const*>(&e))
        return *io;
    return base::core::IOException(e.getMessage());
}

} // namespace

// ---- construction ----

SampleBackgroundWriter::SampleBackgroundWriter() {
    // Pool and thread are shared by all writers; a further writer adds no thread of its own.
    blockPool();
    WriterThread::get().startIfNeeded();
}

// Queued tasks hold a plain pointer to their writer, so they must have run before it is deleted.
SampleBackgroundWriter::~SampleBackgroundWriter() {
    delete mFile;
}

// Acts on the one shared thread, so it affects every writer and not just this one.
void SampleBackgroundWriter::quit() {
    WriterThread::get().quit();
}

int SampleBackgroundWriter::getPoolBlocksInUse() {
    return blockPool().inUse();
}

double SampleBackgroundWriter::getQueuedLengthInSeconds() const {
    // A rate of 0 gives 0 instead of a division by zero; 88200 frames at 44100 give 2.0.
    return mDescription.sampleRate == 0 ? 0.0 : double(mQueuedFrames) / double(mDescription.sampleRate);
}

// ---- file names ----

void SampleBackgroundWriter::setProjectDirectorySource(base::core::String (*source)()) {
    // Release pairs with the acquire load in getFileNameForRecording, so what was set up before
    // this call is visible to the thread that later calls the source.
    projectDirectorySource.store(source, std::memory_order_release);
}

// Turns free text into a single path component: slashes, control bytes and leading dots become
// underscores, so "../a" gives "___a". The bytes are compared as unsigned, which lets UTF-8 bytes
// from 0x80 up pass unchanged.
std::string SampleBackgroundWriter::makeFileNameComponent(base::core::String const& baseName) {
    std::string const text = baseName.getStdString();
    std::string component;
    component.reserve(text.size());
    for (unsigned char c : text)
        component.push_back(c == '/' || c < 0x20 || c == 0x7F ? '_' : char(c));
    // No hidden file, no "." or "..".
    for (size_t i = 0; i < component.size() && component[i] == '.'; ++i)
        component[i] = '_';
    if (component.size() > MAX_COMPONENT_BYTES) {
        // A three-byte character at bytes 199 to 201 moves end from 200 back to 199, so the
        // character is dropped whole.
        size_t end = MAX_COMPONENT_BYTES;
        // Never cut a UTF-8 sequence.
        while (end > 0 && (static_cast<unsigned char>(component[end]) & 0xC0) == 0x80)
            --end;
        component.resize(end);
    }
    if (component.empty())
        component = "Recording";
    return component;
}

// The number goes in as given. doOpen may raise it when such a file exists, so the path finally
// used can differ from this one.
base::core::String SampleBackgroundWriter::getFileNameForRecording(base::core::String const& baseName, int number) {
    auto* source = projectDirectorySource.load(std::memory_order_acquire);
    std::string const directory = source != nullptr ? source().getStdString() : std::string();
    std::string path = directory + "/recordings/" + makeFileNameComponent(baseName) + "-" + std::to_string(number) +
                       ".wav";
    return base::core::String(path.c_str());
}

// ---- tasks ----

SampleWriterTask* SampleBackgroundWriter::makeTask(TaskType type) {
    // A block of the engine's message pool, which falls back to the heap itself when it is full; the
    // heap alone when the process has no pools.
    base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(TASK_BLOCK_SIZE);
    void* block = pool != nullptr ? pool->allocateBlock() : std::malloc(sizeof(SampleWriterTask));
    if (block == nullptr)
        throw std::bad_alloc();
    auto* task = new (block) SampleWriterTask();
    task->type = type;
    task->writer = this;
    return task;
}

// Takes the task over in both cases: a refused one is destroyed here, and the caller must not
// touch it after the call. Block and marker tasks pass reserved as false, the others as true.
bool SampleBackgroundWriter::queueTask(SampleWriterTask* task, bool reserved) {
    if (WriterThread::get().push(task, reserved))
        return true;
    // Nothing queued is overwritten: the task and its blocks are given back.
    if (task->block0 != nullptr)
        blockPool().release(task->block0);
    if (task->block1 != nullptr)
        blockPool().release(task->block1);
    SampleWriterTask::release(task);
    return false;
}

// Mirrors makeTask: the destructor is run by hand because the task was built in place, then the
// memory goes back by the same choice between pool and heap.
void SampleWriterTask::release(SampleWriterTask* task) {
    task->~SampleWriterTask();
    base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(TASK_BLOCK_SIZE);
    if (pool != nullptr)
        pool->releaseBlock(task);
    else
        std::free(task);
}

// Queues at most one FAIL task per file. mAudioFailed stays set until beginFile, and meanwhile
// handOver and queueAddWarpMarker queue nothing. The file itself fails when the writer thread
// reaches the task, so blocks queued earlier can still be written.
void SampleBackgroundWriter::failFromAudioThread(char const* reason) {
    mStagedFrames = 0;
    if (mAudioFailed)
        return;
    mAudioFailed = true;
    SampleWriterTask* task = makeTask(FAIL);
    task->reason = reason;
    queueTask(task, true);
}

// Resets the queueing side at once, while the file is opened later, when its task runs. Frames
// still staged are dropped, so the previous file has to be closed first for its tail to be kept.
void SampleBackgroundWriter::beginFile(int fileId, engine::SampleDescription const& description,
                                       unsigned int framesToSkip, bool failed) {
    mAudioFileId = fileId;
    mDescription = description;
    mFramesToSkip = int32_t(framesToSkip);
    mQueuedFrames = 0;
    mStagedFrames = 0;
    mAudioFailed = failed;
}

void SampleBackgroundWriter::queueOpen(int fileId, base::core::String const& baseName, int recordingNumber,
                                       engine::SampleDescription const& description, unsigned int framesToSkip) {
    beginFile(fileId, description, framesToSkip, false);
    SampleWriterTask* task = makeTask(OPEN_BY_ID);
    task->fileId = fileId;
    task->text = baseName;
    task->recordingNumber = recordingNumber;
    task->description = description;
    // Without its open task the file must get no data either, since the blocks would reach the
    // writer side with no matching open before them.
    if (!queueTask(task, true))
        mAudioFailed = true;
}

void SampleBackgroundWriter::queueOpen(base::core::String const& path, engine::SampleDescription const& description,
                                       unsigned int framesToSkip) {
    beginFile(0, description, framesToSkip, false);
    SampleWriterTask* task = makeTask(OPEN_BY_PATH);
    task->text = path;
    task->description = description;
    if (!queueTask(task, true))
        mAudioFailed = true;
}

// Lets a file that could not be opened go through the usual calls. The description is still stored
// because checkChannelCount and the queued length depend on it; handOver drops the frames, and the
// later close reports the reason.
void SampleBackgroundWriter::queueFailedOpen(int fileId, engine::SampleDescription const& description,
                                             char const* reason) {
    // Nothing is staged for a failed file.
    beginFile(fileId, description, 0, true);
    SampleWriterTask* task = makeTask(OPEN_FAILED);
    task->fileId = fileId;
    task->reason = reason;
    queueTask(task, true);
}

// There are two staging arrays, one per channel, hence the limit to 1 or 2.
void SampleBackgroundWriter::checkChannelCount() const {
    uint32_t const channels = mDescription.channels;
    if (channels != 1 && channels != 2)
        QUENDA_ILLEGAL_STATE(base::core::String(("Invalid channel count " + std::to_string(channels)).c_str()));
}

void SampleBackgroundWriter::queueWriteData(engine::AudioBuffer const& buffer, unsigned int firstFrame,
                                            unsigned int frameCount) {
    stageFrames(buffer.data(), buffer.getChannels(), buffer.isCompressed(), firstFrame, frameCount);
}

void SampleBackgroundWriter::queueWriteInterleavedStereo(float const* frames, unsigned int firstFrame,
                                                         unsigned int frameCount) {
    stageFrames(frames, 2, false, firstFrame, frameCount);
}

// Splits interleaved frames into the two staging arrays. A one-channel source fills both sides of
// a stereo file, a mono file keeps just the first channel of a wider source, and a compressed
// buffer has a single frame, which is repeated.
void SampleBackgroundWriter::stageFrames(float const* samples, uint32_t stride, bool compressed,
                                         unsigned int firstFrame, unsigned int frameCount) {
    checkChannelCount();
    bool const secondChannel = stride > 1;
    bool const stereo = mDescription.channels == 2;
    unsigned int i = 0;
    if (mFramesToSkip > 0) {
        // With 100 frames left to skip and a call of 256, i starts at 100 and 156 frames are
        // staged. With 300 left, the whole call is passed over and 44 remain to skip.
        i = frameCount < unsigned(mFramesToSkip) ? frameCount : unsigned(mFramesToSkip);
        mFramesToSkip -= int32_t(i);
    }
    // Runs up to the end of the staging arrays: one tight loop per run rather than checks per frame.
    while (i < frameCount) {
        // Full arrays are handed over at once and mStagedFrames goes back to 0, so room is at
        // least 1 here and the loop advances on every pass.
        unsigned int const room = unsigned(STAGING_FRAMES - mStagedFrames);
        unsigned int const n = frameCount - i < room ? frameCount - i : room;
        float* const left = mStaging0 + mStagedFrames;
        float* const right = mStaging1 + mStagedFrames;
        // The offset is computed in size_t, so a large first frame times the stride does not wrap
        // at 32 bits.
        float const* const from = samples + (compressed ? 0 : (size_t(firstFrame) + i) * stride);
        if (compressed) {
            std::fill_n(left, n, samples[0]);
            if (stereo)
                std::fill_n(right, n, secondChannel ? samples[1] : samples[0]);
        } else if (!secondChannel) {
            std::memcpy(left, from, sizeof(float) * n);
            if (stereo)
                std::memcpy(right, from, sizeof(float) * n);
        } else if (stereo) {
            for (unsigned int k = 0; k < n; ++k) {
                left[k] = from[size_t(k) * stride];
                right[k] = from[size_t(k) * stride + 1];
            }
        } else {
            for (unsigned int k = 0; k < n; ++k)
                left[k] = from[size_t(k) * stride];
        }
        i += n;
        mStagedFrames += int32_t(n);
        if (mStagedFrames == STAGING_FRAMES)
            handOver();
    }
    // Counts the skipped frames too, so the queued length follows what the caller delivered and
    // not what ends up in the file.
    mQueuedFrames += frameCount;
}

void SampleBackgroundWriter::queueSilence(unsigned int frameCount) {
    checkChannelCount();
    for (unsigned int i = 0; i < frameCount; ++i) {
        if (mFramesToSkip > 0) {
            --mFramesToSkip;
            continue;
        }
        // Both arrays are cleared whatever the channel count; handOver copies the second one just
        // for stereo.
        mStaging0[mStagedFrames] = 0.0f;
        mStaging1[mStagedFrames] = 0.0f;
        if (++mStagedFrames == STAGING_FRAMES)
            handOver();
    }
    mQueuedFrames += frameCount;
}

void SampleBackgroundWriter::queueBufferToWriterThread() {
    if (mStagedFrames > 0)
        handOver();
}

// Moves the staged frames into pool blocks and queues them as one WRITE task. A missing block or a
// refused task fails the whole file instead of leaving a gap in it.
void SampleBackgroundWriter::handOver() {
    int32_t const frames = mStagedFrames;
    // Cleared before any return, because stageFrames and queueSilence go on writing at this index
    // even when the frames are dropped.
    mStagedFrames = 0;
    if (mAudioFailed)
        return;
    AudioPoolBlock* block0 = blockPool().claim();
    AudioPoolBlock* block1 = nullptr;
    if (block0 != nullptr && mDescription.channels == 2) {
        // Stereo needs both blocks or none: if the second claim fails, the first block goes back
        // at once, as no task would ever release it.
        block1 = blockPool().claim();
        if (block1 == nullptr) {
            blockPool().release(block0);
            block0 = nullptr;
        }
    }
    if (block0 == nullptr) {
        reportPoolFill();
        failFromAudioThread("No free sample block for the recorded audio");
        return;
    }
    // The copies must be finished before the push, after which the writer thread may read and
    // release the blocks.
    std::memcpy(block0->samples, mStaging0, sizeof(float) * size_t(frames));
    if (block1 != nullptr)
        std::memcpy(block1->samples, mStaging1, sizeof(float) * size_t(frames));
    reportPoolFill();
    SampleWriterTask* task = makeTask(WRITE);
    task->block0 = block0;
    task->block1 = block1;
    task->frames = frames;
    if (!queueTask(task, false))
        failFromAudioThread("The sample writer's queue is full");
}

// The marker is queued at once and does not flush the staging arrays, so it goes ahead of frames
// still staged.
void SampleBackgroundWriter::queueAddWarpMarker(double beat, double seconds) {
    if (mAudioFailed)
        return;
    SampleWriterTask* task = makeTask(WARP_MARKER);
    task->beat = beat;
    task->seconds = seconds;
    if (!queueTask(task, false))
        failFromAudioThread("The sample writer's queue is full");
}

void SampleBackgroundWriter::queueClose() {
    // -1.0 stands for a close without a beat, the same value mClosingBeat returns to after a
    // close.
    queueCloseAt(-1.0);
}

void SampleBackgroundWriter::queueCloseAt(double beat) {
    // The last, partly filled block has to be queued before the close task, or the end of the
    // recording would be missing from the file.
    queueBufferToWriterThread();
    // Queued for a failed file as well, since it is the close that reports the outcome.
    SampleWriterTask* task = makeTask(CLOSE);
    task->beat = beat;
    queueTask(task, true);
    mQueuedFrames = 0;
    mAudioFileId = -1;
    mFramesToSkip = 0;
}

// Blocks until the writer thread has reached the ping task, so it must not be called on that
// thread, which would then wait for itself. If the task is refused, it returns without waiting.
void SampleBackgroundWriter::ping() {
    base::core::Semaphore done(0);
    SampleWriterTask* task = makeTask(PING);
    // The semaphore lives on this stack frame, so the wait below must not be given up while the
    // task is queued.
    task->semaphore = &done;
    if (queueTask(task, true))
        done.wait();
}

void SampleBackgroundWriter::runTask(SampleWriterTask& task) {
    switch (task.type) {
    case OPEN_BY_ID:
        open(task.fileId, task.text, task.recordingNumber, task.description);
        break;
    case OPEN_BY_PATH:
        open(task.text, task.description);
        break;
    case WRITE:
        writeData(task.block0, task.block1, task.frames);
        // writeData has released both blocks; clearing the pointers keeps them from being released
        // a second time through the task.
        task.block0 = nullptr;
        task.block1 = nullptr;
        break;
    case WARP_MARKER:
        if (!mError && mFile != nullptr)
            mFile->addWarpMarker(task.beat, task.seconds);
        break;
    case CLOSE:
        // Valid just while close() runs, where the closing steps can read it.
        mClosingBeat = task.beat;
        close();
        mClosingBeat = -1.0;
        break;
    case PING:
        task.semaphore->release(1);
        break;
    case OPEN_FAILED:
        // Leaves the state an open would leave, but with no file: the close that follows then
        // reports this id, length 0 and the message set by onWriteError.
        delete mFile;
        mFile = nullptr;
        mPath = base::core::String();
        mReportedFileId = task.fileId;
        mNamedRecording = false;
        mError = false;
        mErrorMessage = base::core::String();
        onWriteError(base::core::IOException(base::core::String(task.reason)));
        break;
    case FAIL:
        // The first error wins; a later one must not replace its message.
        if (!mError)
            onWriteError(base::core::IOException(base::core::String(task.reason)));
        break;
    default:
        QUENDA_ILLEGAL_STATE("Unknown sample background writer task type");
    }
}

// ---- writer thread ----

void SampleBackgroundWriter::openFile(engine::SampleDescription const& description) {
    delete mFile;
    // If the allocation below throws, the pointer must not still refer to the deleted file, or the
    // destructor would delete it again.
    mFile = nullptr;
    mFile = new engine::WaveSampleFile();
    engine::SampleDescription d = description;
    // The description may bring a length with it, while a new file has no frames yet; close reads
    // its length from there.
    d.length = 0;
    mFile->setDescription(d);
    mError = false;
    mErrorMessage = base::core::String();
    engine::Filename name(mPath);
    try {
        doOpen(*mFile, name);
        // doOpen may have chosen another number, so the path is taken back here and in the
        // handler; later messages then name the file really used.
        mPath = name.getPath();
    } catch (base::core::Exception const& e) {
        mPath = name.getPath();
        onWriteError(asIoException(e));
    }
}

void SampleBackgroundWriter::open(int fileId, base::core::String const& baseName, int recordingNumber,
                                  engine::SampleDescription const& description) {
    mPath = getFileNameForRecording(baseName, recordingNumber);
    mReportedFileId = fileId;
    mNamedRecording = true;
    mBaseComponent = makeFileNameComponent(baseName);
    mRecordingNumber = recordingNumber;
    openFile(description);
}

void SampleBackgroundWriter::open(base::core::String const& path, engine::SampleDescription const& description) {
    mPath = path;
    mReportedFileId = 0;
    mNamedRecording = false;
    openFile(description);
}

void SampleBackgroundWriter::writeData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames) {
    if (!mError && mFile != nullptr) {
        try {
            doWriteData(block0, block1, frames);
        } catch (base::core::Exception const& e) {
            onWriteError(asIoException(e));
        }
    }
    // Released whether the write succeeded, failed or was left out, so a failed file does not
    // drain the pool while its remaining tasks run.
    if (block0 != nullptr)
        blockPool().release(block0);
    if (block1 != nullptr)
        blockPool().release(block1);
    reportPoolFill();
}

void SampleBackgroundWriter::close() {
    // Read before doClose, so the length is at hand even if closing fails.
    unsigned long const length = mFile != nullptr ? (unsigned long)(mFile->getDescription().length) : 0;
    if (!mError && mFile != nullptr) {
        try {
            doClose(*mFile);
        } catch (base::core::Exception const& e) {
            onWriteError(asIoException(e));
        }
    }
    // Reached for every close, also after an error or without a file; an empty message then means
    // that no error was recorded.
    finishedWritingAudioFileInBackground(mReportedFileId, length, mErrorMessage);
}

// Puts the writer side into the failed state, in which writes, markers and doClose are left out
// until the next open. handleWriteError is called before the file is closed, and an exception from
// that close is swallowed.
void SampleBackgroundWriter::onWriteError(base::core::IOException const& exception) {
    mError = true;
    std::string const message = "Error writing data to file \"" + mPath.getStdString() +
                                "\": " + exception.getMessage().getStdString();
    mErrorMessage = base::core::String(message.c_str());
    base::core::getError()->writeLine(mErrorMessage);
    base::core::getError()->flush();
    handleWriteError(engine::Filename(mPath), exception);
    if (mFile != nullptr) {
        try {
            mFile->close();
        } catch (base::core::Exception const&) {
            // The file has failed already; the first error is the one reported.
        }
    }
}

// ---- overridable steps ----

void SampleBackgroundWriter::handleWriteError(engine::Filename, base::core::IOException const&) {}

void SampleBackgroundWriter::finishedWritingAudioFileInBackground(int, unsigned long, base::core::String) {}

void SampleBackgroundWriter::doOpen(engine::WaveSampleFile& file, engine::Filename& path) {
    base::core::FilePath parent = base::core::LocalFileSystem::filePathFromNative(path.getPath());
    parent.setToParent();
    base::core::LocalFileSystem fileSystem;
    // The recordings folder may not exist yet, and creating the file below would then fail.
    fileSystem.createDirectories(parent);
    if (mNamedRecording) {
        // The name stays one component under the recordings folder, and an existing file is never
        // truncated: the next free number is taken.
        std::string const directory = base::core::LocalFileSystem::filePathToNative(parent).getStdString();
        for (int attempt = 0;; ++attempt) {
            std::string const candidate =
                directory + "/" + mBaseComponent + "-" + std::to_string(mRecordingNumber + attempt) + ".wav";
            // O_EXCL makes the check for an existing file and the creation a single step, so two
            // writers cannot get the same name. If "Take-3.wav" exists, "Take-4.wav" is tried
            // next.
            int const fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                path = engine::Filename(candidate.c_str());
                break;
            }
            // Just an existing file leads to another try; other errors end the search at once, and
            // so does the 10000th name.
            if (errno != EEXIST || attempt >= 9999)
                throw base::core::IOException(
                    base::core::String(("Could not create " + candidate + ": " + std::strerror(errno)).c_str()));
        }
    }
    // A named recording is opened a second time here, now by the sample file, over the empty file
    // created above; a path given by the caller is opened as it stands.
    file.open(&path, 0, engine::SampleFile::WRITE);
}

void SampleBackgroundWriter::doWriteData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames) {
    engine::WaveSampleFile& file = *mFile;
    uint32_t const channels = file.getDescription().channels;
    if (channels == 1 || channels == 2) {
        // A missing block still takes up its time in the file: silence of the same length keeps
        // later frames in place.
        if (block0 == nullptr || (channels == 2 && block1 == nullptr)) {
            file.writeSilence(unsigned(frames));
            return;
        }
        // Interleaved and converted in one pass, into the file's own write buffer.
        float const* const arrays[2] = {block0->samples, block1 != nullptr ? block1->samples : nullptr};
        file.writeChannels(arrays, unsigned(frames));
    } else {
        // writeData catches this and fails the file, so it does not leave the writer thread.
        throw base::core::IOException(
            base::core::String(("Unsupported channel count writing audio file " + std::to_string(channels)).c_str()));
    }
}

void SampleBackgroundWriter::doClose(engine::WaveSampleFile& file) {
    file.close();
}

} // namespace mvr::core

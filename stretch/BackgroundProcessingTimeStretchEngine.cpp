#include "stretch/BackgroundProcessingTimeStretchEngine.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/RealtimeTaskScope.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/MediaQueue.h"
#include "src/main/cpp/io/SampleStream.h"
#include "src/main/cpp/io/SimpleSamplePrimeLocation.h"
#include "src/main/model-cpp/timeline/EventNode.h"
#include "src/main/model-cpp/timeline/OnsetEventTimelineNode.h"
#include "stretch/ComplexTimeStretchWorker.h"
#include "stretch/DREVANO.h"
#include "stretch/ElastiqueTimeStretchEngine.h"
#include "stretch/InterpolatingTimeStrechWorker.h"
#include "stretch/MK2TimeStretchWorker.h"
#include "stretch/NeutralRawTimeStrechWorker.h"
#include "stretch/OLATimeStretchWorker.h"
#include "stretch/RawTimeStrechWorker.h"
#include "stretch/Slice2TimeStrechWorker.h"
#include "stretch/TimeStretchWriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

namespace mvr::core {

namespace {

constexpr double TWO_POW_32 = 4294967296.0;
constexpr uint32_t RING_MASK = BackgroundProcessingTimeStretchEngine::RING_SIZE - 1;
// Frames kept loaded before and after a read position.
constexpr int64_t PRIME_BEFORE = 4096;

// The ring is shared with the tasks: a task writes its own block's span while the audio thread reads
// older spans, and after a late task both may touch one span, which only ever costs that span's audio.
inline void storeRing(float* ring, uint32_t index, float value) {
    std::atomic_ref<float>(ring[index & RING_MASK]).store(value, std::memory_order_relaxed);
}
inline float loadSpan(float const* span, unsigned i) {
    return std::atomic_ref<float>(const_cast<float&>(span[i])).load(std::memory_order_relaxed);
}

// count floats of the ring from index into target (added to it with add), in the one or two spans that do
// not wrap, so that the loops index plainly. plain: no other thread writes the ring now, so the spans are
// copied with plain (vectorised) loads.
void readRing(float const* ring, uint32_t index, float* __restrict target, unsigned count, bool add, bool plain) {
    index &= RING_MASK;
    unsigned const head = std::min<unsigned>(count, BackgroundProcessingTimeStretchEngine::RING_SIZE - index);
    for (unsigned part = 0; part < 2; ++part) {
        float const* span = part == 0 ? ring + index : ring;
        unsigned const n = part == 0 ? head : count - head;
        if (plain && add) {
            for (unsigned i = 0; i < n; ++i)
                target[i] += span[i];
        } else if (plain) {
            std::copy(span, span + n, target);
        } else if (add) {
            for (unsigned i = 0; i < n; ++i)
                target[i] += loadSpan(span, i);
        } else {
            for (unsigned i = 0; i < n; ++i)
                target[i] = loadSpan(span, i);
        }
        target += n;
    }
}

// The engine whose task this thread is running at once (inside its own submission): such a task writes the
// ring plainly, since the ring's only other user then is this very thread.
thread_local BackgroundProcessingTimeStretchEngine const* tSubmittingEngine = nullptr;

engine::Engine* currentEngine() {
    return engine::Engine::getInstance();
}

} // namespace

// ---- the records a task carries ----

struct BackgroundProcessingTimeStretchEngine::SegmentRecord {
    engine::SampleStream* stream = nullptr;
    bool reverse = false;
    int32_t warpMode = 0;
    int64_t stopPosition = 0;
    int64_t fadeLength = 0;
    int64_t startPosition = 0;
    int32_t preserveTransients = 0;
    int32_t transientRate = 0;
    bool onsetFlag = false;
    int32_t onsetSlot = -1;
    int32_t grainSize = 1;
    int32_t formantEnvelopeResolution = DEFAULT_FORMANT_ENVELOPE_RESOLUTION;
};

struct BackgroundProcessingTimeStretchEngine::BlockRecord {
    uint64_t serial = 0;
    uint32_t ringIndex = 0;
    unsigned frames = 0;
    bool hasNewStop = false;
    int64_t newStop = 0;
    float pitchFactor = 1.0f;
    float formant = 0.0f;
    engine::IncQNInterpolator gain;
    engine::IncQNInterpolator level;
    engine::IncQNInterpolator pan;
    engine::BeatTime beatTime = 0;
    engine::BeatTime beatTimeDiff = 0;
    engine::SampleTime rate = 0;
};

class BackgroundProcessingTimeStretchEngine::StretchTask : public base::core::DeadlineThreadPool::Task {
public:
    enum Kind { SEGMENT, BLOCK, STOP };

    StretchTask(uint64_t deadline, Task* parent, BackgroundProcessingTimeStretchEngine* owner, Kind kind);
    ~StretchTask() override = default;

    void run() override {
        engine::StretchTaskScope const scope;
        // A thread of the "Audio Task" pool takes the media layer's real-time paths, as the device thread does
        // (pooled jobs for the prime location's wishes, a full queue refusing them for the next block to post
        // again); the mark stays, the pool running stretch tasks only. A task run at once inside its
        // submission (offline) keeps its thread's paths.
        if (tSubmittingEngine != mEngine.get())
            engine::MediaQueue::markRealtimeThread(true);
        switch (mKind) {
        case SEGMENT:
            mEngine->mCompletedDeadline.exchange(int64_t(getDeadline()), std::memory_order_relaxed);
            mEngine->runSegment(segment);
            break;
        case BLOCK:
            mEngine->runBlock(block, tSubmittingEngine == mEngine);
            mEngine->mBlocksWritten.store(block.serial, std::memory_order_release);
            mEngine->mCompletedDeadline.exchange(int64_t(getDeadline()), std::memory_order_relaxed);
            break;
        case STOP:
            mEngine->runStop();
            break;
        }
        mEngine->mTasksNotThrough.fetch_sub(1, std::memory_order_release);
    }

    // Tasks live in the slots of their engine's list: made in a slot, handed back to it by the last
    // reference's delete.
    static void* operator new(size_t, void* slot) noexcept { return slot; }
    static void operator delete(void* task, void*) noexcept { release(task); }
    static void operator delete(void* task) noexcept { release(task); }

    SegmentRecord segment;
    BlockRecord block;

private:
    static void release(void* task) noexcept;

    Kind mKind;
    base::core::SmartPtr<BackgroundProcessingTimeStretchEngine> mEngine;
};

// The free list of an engine's task slots: taken by the audio thread alone, given back from any thread
// (a stack whose single taker makes it safe without counters). Every live task holds a reference.
class BackgroundProcessingTimeStretchEngine::TaskList : public base::core::RefCountable {
public:
    struct Slot {
        TaskList* list = nullptr;
        Slot* next = nullptr;
        alignas(64) unsigned char storage[sizeof(StretchTask)];
    };

    explicit TaskList(size_t count) : mSlots(new Slot[count]), mCount(count) {
        for (size_t i = 0; i < count; ++i) {
            mSlots[i].list = this;
            give(&mSlots[i]);
        }
    }

    // Audio thread. reserve: slots that must stay free for stop tasks.
    void* take(size_t reserve) {
        if (mFree.load(std::memory_order_relaxed) <= reserve)
            return nullptr;
        Slot* head = mHead.load(std::memory_order_acquire);
        while (head != nullptr &&
               !mHead.compare_exchange_weak(head, head->next, std::memory_order_acquire, std::memory_order_acquire)) {
        }
        if (head == nullptr)
            return nullptr;
        mFree.fetch_sub(1, std::memory_order_relaxed);
        incrementRefCount();
        return head->storage;
    }

    // Any thread.
    void give(Slot* slot) {
        Slot* head = mHead.load(std::memory_order_relaxed);
        do {
            slot->next = head;
        } while (!mHead.compare_exchange_weak(head, slot, std::memory_order_release, std::memory_order_relaxed));
        mFree.fetch_add(1, std::memory_order_relaxed);
    }

    size_t getFreeCount() const { return mFree.load(std::memory_order_relaxed); }
    size_t getCount() const { return mCount; }

private:
    std::unique_ptr<Slot[]> mSlots;
    size_t mCount;
    std::atomic<Slot*> mHead{nullptr};
    std::atomic<size_t> mFree{0};
};

BackgroundProcessingTimeStretchEngine::StretchTask::StretchTask(uint64_t deadline, Task* parent,
                                                                BackgroundProcessingTimeStretchEngine* owner, Kind kind)
    : Task(deadline, parent), mKind(kind), mEngine(owner) {}

void BackgroundProcessingTimeStretchEngine::StretchTask::release(void* task) noexcept {
    auto* slot =
        reinterpret_cast<TaskList::Slot*>(static_cast<unsigned char*>(task) - offsetof(TaskList::Slot, storage));
    TaskList* list = slot->list;
    list->give(slot);
    list->decrementRefCount();
}

// ---- construction ----

TimeStretchEngine* TimeStretchEngine::createForBackgroundProcessing() {
    return new BackgroundProcessingTimeStretchEngine;
}

BackgroundProcessingTimeStretchEngine::BackgroundProcessingTimeStretchEngine()
    : mPrimeLocation(new engine::SimpleSamplePrimeLocation), mRing(new float[RING_SIZE]()) {
    engine::Engine const* e = currentEngine();
    mEngineSampleRate = e != nullptr ? float(e->getSampleRate()) : 48000.0f;
    uint32_t block = e != nullptr ? e->getInternalBlockSize() : 0;
    if (block == 0)
        block = 64;
    // Every block of the ring may have a task on its way, a block split by events more than one; a few
    // more for segments and stops.
    size_t const blocks = RING_FRAMES / std::max<uint32_t>(block, 32);
    size_t const tasks = 2 * (blocks + 2) + 4;
    mTasks = new TaskList(tasks);
    mPendingCapacity = tasks;
    mPendingDeadlines.reset(new int64_t[mPendingCapacity]());
    for (OnsetSlot& slot : mOnsetSlots)
        slot.positions.reserve(ONSET_CAPACITY);
    mReader.transients.reserve(ONSET_CAPACITY);
    // The reader's buffers, with the engine: a segment task allocates nothing but its worker.
    mReader.reset(nullptr, false, 0, 0);
}

BackgroundProcessingTimeStretchEngine::~BackgroundProcessingTimeStretchEngine() {
    mPrimeLocation->deleteOnMediaManagerThread();
    mWorker.reset();
    mLastTask = nullptr;
}

void BackgroundProcessingTimeStretchEngine::shutdown() {
    mLastTask = nullptr;
}

size_t BackgroundProcessingTimeStretchEngine::getFreeTaskCount() const {
    return mTasks->getFreeCount();
}

std::unique_ptr<TimeStretchWorker> BackgroundProcessingTimeStretchEngine::createWorker(
    int32_t warpMode, int32_t channels, int32_t sourceRate, int32_t engineRate, int64_t stopFrame, int64_t fadeLength,
    int32_t grainSize, int32_t preserveTransients, bool onsetFlag, int32_t formantEnvelopeResolution) {
    switch (WarpModeEnum(warpMode)) {
    case WarpModeEnum::RAW: {
        // Both pass through single precision, as the voice's times do.
        int64_t const end = int64_t(float(stopFrame));
        int64_t const fade = int64_t(float(fadeLength));
        if (sourceRate == engineRate)
            return std::make_unique<NeutralRawTimeStrechWorker>(channels, sourceRate, engineRate, end, fade);
        return std::make_unique<RawTimeStrechWorker>(channels, sourceRate, engineRate, end, fade);
    }
    case WarpModeEnum::REPITCH:
        return std::make_unique<InterpolatingTimeStrechWorker>(channels, sourceRate, engineRate, true);
    case WarpModeEnum::STRETCH:
    case WarpModeEnum::STRETCH_SUBBANDS:
        return std::make_unique<DREVANO>(
            channels, sourceRate, engineRate, WarpModeEnum(warpMode) == WarpModeEnum::STRETCH_SUBBANDS,
            PreserveTransientsModeEnum(preserveTransients), onsetFlag, WarpGrainSizeEnum(grainSize));
    case WarpModeEnum::CYCLIC:
    case WarpModeEnum::STRETCH_NEXT:
        return std::make_unique<OLATimeStretchWorker>(channels, sourceRate, engineRate, WarpGrainSizeEnum(grainSize));
    case WarpModeEnum::SLICE:
        return std::make_unique<Slice2TimeStrechWorker>(channels, sourceRate, engineRate, WarpGrainSizeEnum(grainSize));
    case WarpModeEnum::STRETCH_SUBBANDS_24:
        if (channels == 2)
            return std::make_unique<MK2TimeStretchWorker<24, 2>>(channels, sourceRate, engineRate,
                                                                 PreserveTransientsModeEnum(preserveTransients),
                                                                 WarpGrainSizeEnum(grainSize));
        return std::make_unique<MK2TimeStretchWorker<24, 1>>(channels, sourceRate, engineRate,
                                                             PreserveTransientsModeEnum(preserveTransients),
                                                             WarpGrainSizeEnum(grainSize));
    case WarpModeEnum::STRETCH_COMPLEX:
        return std::make_unique<ComplexTimeStretchWorker>(channels, sourceRate, engineRate,
                                                          WarpGrainSizeEnum(grainSize));
    case WarpModeEnum::ELASTIQUE_PRO:
    case WarpModeEnum::ELASTIQUE:
    case WarpModeEnum::ELASTIQUE_ECO:
    case WarpModeEnum::ELASTIQUE_SOLO:
        return std::make_unique<ElastiqueTimeStretchEngine>(channels, sourceRate, engineRate,
                                                            ElastiqueTimeStretchEngine::kitModeOf(warpMode),
                                                            formantEnvelopeResolution);
    default:
        // The other modes' workers join the table as they are built.
        return nullptr;
    }
}

// ---- audio thread ----

void BackgroundProcessingTimeStretchEngine::setWarpMode(WarpModeEnum mode, WarpGrainSizeEnum grainSize) {
    mWarpMode = int32_t(mode);
    mGrainSize = int32_t(grainSize);
}

void BackgroundProcessingTimeStretchEngine::start(engine::SampleStream* stream, bool reverse, bool flag,
                                                  engine::time_fx1616 time, float stopSeconds, float fadeSeconds) {
    AbstractTimeStretchEngine::start(stream, reverse, flag, time, stopSeconds, fadeSeconds);
    // A voice without a warp marker starts at the sample's first frame, not where the last one was.
    mStartPosition = 0;
    mTailFrames = 0;
    mRestartPending = true;
    mPitchBase = mSourceSampleRate / mEngineSampleRate;
    mTranspose.set(0.0f, 0.0f);
    mFormant.set(0.0f, 0.0f);
}

void BackgroundProcessingTimeStretchEngine::setOnsetSettings(OnsetEventTimelineNode* onsets,
                                                             PreserveTransientsModeEnum preserveTransients,
                                                             TransientRateEnum transientRate, bool onsetFlag) {
    mOnsets = onsets;
    mPreserveTransientsMode = int32_t(preserveTransients);
    mTransientRate = int32_t(transientRate);
    mOnsetFlag = onsetFlag;
}

void BackgroundProcessingTimeStretchEngine::setWarpMarker(double seconds, double secondsPerBeat) {
    mSecondsPerBeat = secondsPerBeat;
    if (mProcessCalled)
        return;
    double const frame = double(mSourceSampleRate) * seconds;
    if (mReverse && mStream != nullptr)
        setStartPosition(int64_t(double(mStream->getSampleLength()) - 1.0 - frame));
    else
        setStartPosition(int64_t(frame));
}

void BackgroundProcessingTimeStretchEngine::setSampleStopTime(float seconds) {
    float const frame = seconds * mSourceSampleRate;
    if (mReverse && mStream != nullptr)
        mStopPosition = int64_t(float(mStream->getSampleLength()) - frame);
    else
        mStopPosition = int64_t(frame);
    mStopPositionChanged = true;
}

void BackgroundProcessingTimeStretchEngine::setAudioProcessingDelay(int frames) {
    // The delayed block and the one being scheduled must both fit the ring.
    int const limit = int(RING_FRAMES) - MAX_BLOCK_FRAMES;
    int const delay = std::clamp(frames, 0, limit);
    if (mRingAtFront && delay > 0) {
        // Blocks played at the ring's front left no history behind them: the first frames read with the
        // longer delay are silence, not what the ring held from before.
        zeroRing(0, RING_FRAMES);
        mRingAtFront = false;
    }
    mAudioProcessingDelay = delay;
    engine::Engine const* e = currentEngine();
    uint32_t const block = e != nullptr && e->getInternalBlockSize() > 0 ? e->getInternalBlockSize() : 64;
    mDelayChunks = int32_t(uint32_t(mAudioProcessingDelay) / block);
}

BackgroundProcessingTimeStretchEngine::StretchTask* BackgroundProcessingTimeStretchEngine::newTask(uint64_t deadline,
                                                                                                   int kind) {
    // One slot stays for the stop task, so that a voice can always let go of its worker and stream.
    void* slot = mTasks->take(kind == StretchTask::STOP ? 0 : 1);
    if (slot == nullptr)
        return nullptr;
    auto* task = new (slot) StretchTask(deadline, mLastTask.get(), this, StretchTask::Kind(kind));
    engine::Engine const* e = currentEngine();
    if (e != nullptr && e->isRenderingOffline())
        mLastTask = nullptr;
    else
        mLastTask = task;
    return task;
}

void BackgroundProcessingTimeStretchEngine::submit(StretchTask* task) {
    base::core::SmartPtr<base::core::DeadlineThreadPool::Task> held(task);
    mTasksNotThrough.fetch_add(1, std::memory_order_relaxed);
    tSubmittingEngine = this;
    engine::Engine* e = currentEngine();
    if (e != nullptr) {
        e->addAudioTask(held);
    } else {
        // Without an engine there is no pool: the work is done at once, as offline.
        base::core::SmartPtr<base::core::DeadlineThreadPool::Task> next = held;
        while (next) {
            next->run();
            next = next->finished();
        }
    }
    tSubmittingEngine = nullptr;
}

bool BackgroundProcessingTimeStretchEngine::pushDeadline(int64_t deadline) {
    if (mPendingCount == mPendingCapacity)
        return false;
    mPendingDeadlines[(mPendingFirst + mPendingCount) % mPendingCapacity] = deadline;
    ++mPendingCount;
    return true;
}

void BackgroundProcessingTimeStretchEngine::zeroRing(uint32_t index, unsigned frames) {
    float* ring = mRing.get();
    for (uint32_t i = 0; i < 2 * frames; ++i)
        storeRing(ring, index + i, 0.0f);
}

void BackgroundProcessingTimeStretchEngine::silenceAfterLateTask(engine::Context const* ctx) {
    engine::MediaManager::statisticsOnReadUnderrun();
    stop(ctx);
    mPendingFirst = mPendingCount = 0;
    mSilenced.store(true, std::memory_order_relaxed);
    zeroRing(0, RING_FRAMES);
}

bool BackgroundProcessingTimeStretchEngine::process(engine::Context const* ctx, float* out, unsigned first,
                                                    unsigned last, bool add) {
    mProcessCalled = true;
    int64_t const completed = mCompletedDeadline.load(std::memory_order_relaxed);
    while (mPendingCount > 0 && mPendingDeadlines[mPendingFirst] <= completed) {
        mPendingFirst = (mPendingFirst + 1) % mPendingCapacity;
        --mPendingCount;
    }
    int64_t const iteration = int64_t(ctx->getIteration());
    if (completed != 0 && mPendingCount > 0 && mPendingDeadlines[mPendingFirst] <= iteration) {
        // The task that should have filled the block due now has not finished.
        silenceAfterLateTask(ctx);
        return false;
    }
    unsigned const frames = last > first ? last - first : 0;
    if (frames == 0)
        return true;
    if (mAudioProcessingDelay == 0 && mTasksNotThrough.load(std::memory_order_acquire) == 0) {
        // Offline without a delay, every block was written and read inside its own call: nothing in the
        // ring waits to be read, so each block starts at the ring's front. Its few lines stay in the cache
        // instead of the whole ring passing through it.
        engine::Engine const* e = currentEngine();
        if (e != nullptr && e->isRenderingOffline()) {
            mRingWriteIndex = 0;
            mRingAtFront = true;
        }
    }
    if (mPlaying) {
        int64_t const deadline = iteration + mDelayChunks;
        BlockRecord block;
        if (mRestartPending) {
            mRestartPending = false;
            mStopPositionChanged = false;
            StretchTask* segment = newTask(uint64_t(deadline), StretchTask::SEGMENT);
            if (segment == nullptr) {
                silenceAfterLateTask(ctx);
                return false;
            }
            SegmentRecord& record = segment->segment;
            record.stream = mStream;
            record.reverse = mReverse;
            record.warpMode = mWarpMode;
            record.stopPosition = mStopPosition;
            record.fadeLength = mFadeLength;
            record.startPosition = mStartPosition;
            record.preserveTransients = mPreserveTransientsMode;
            record.transientRate = mTransientRate;
            record.onsetFlag = mOnsetFlag;
            record.grainSize = mGrainSize;
            record.formantEnvelopeResolution = mFormantEnvelopeResolution;
            record.onsetSlot = -1;
            for (int32_t s = 0; s < int32_t(mOnsetSlots.size()); ++s) {
                OnsetSlot& slot = mOnsetSlots[size_t(s)];
                if (slot.busy.load(std::memory_order_acquire))
                    continue;
                // Up to the capacity reserved off the audio thread: the list never grows here.
                slot.positions.clear();
                size_t const count = mOnsets != nullptr ? mOnsets->getEventCount() : 0;
                for (size_t i = 0; i < count && slot.positions.size() < slot.positions.capacity(); ++i) {
                    EventNode const* event = mOnsets->getEvent(i);
                    if (event == nullptr)
                        continue;
                    slot.positions.push_back(
                        int64_t(double(mSourceSampleRate) * (1.0 / TWO_POW_32) * double(event->getTime()) -
                                double(mStartPosition)));
                }
                slot.busy.store(true, std::memory_order_relaxed);
                record.onsetSlot = s;
                break;
            }
            submit(segment);
        } else if (mStopPositionChanged) {
            mStopPositionChanged = false;
            block.hasNewStop = true;
            block.newStop = mStopPosition - mStartPosition;
        }
        block.ringIndex = mRingWriteIndex;
        block.frames = frames;
        block.pitchFactor = powf(2.0f, 0.083333336f * mTranspose.get()) * mPitchBase;
        block.formant = mFormant.get() - (mSubtractTransposeFromFormant ? mTranspose.get() : 0.0f);
        block.gain = mGain;
        block.level = mLevel;
        block.pan = mPan;
        block.beatTime = ctx->getBeatTimeAt(int(first));
        block.beatTimeDiff = ctx->getBeatTimeDiffAt(int(first));
        if (mSecondsPerBeat != 0.0) {
            engine::BeatTime const duration = ctx->getBeatTimeDurationForRangeAlsoWhenStopped(
                engine::time_fx1616(first << 8), engine::time_fx1616(last << 8));
            double rate = std::fabs(mSecondsPerBeat) * double(duration) *
                          (double(mSourceSampleRate) * (1.0 / TWO_POW_32)) / double(frames) * TWO_POW_32;
            if (std::fabs(rate / TWO_POW_32 - 1.0) < 1e-5)
                rate = TWO_POW_32;
            block.rate = engine::SampleTime(rate);
        }
        StretchTask* task = pushDeadline(deadline) ? newTask(uint64_t(deadline), StretchTask::BLOCK) : nullptr;
        if (task == nullptr) {
            silenceAfterLateTask(ctx);
            return false;
        }
        block.serial = ++mBlocksScheduled;
        task->block = block;
        mScheduledPitchFactor = block.pitchFactor;
        mScheduledFormant = block.formant;
        mScheduledRate = block.rate;
        submit(task);
        if (mAudioProcessingDelay < int32_t(frames) && mBlocksWritten.load(std::memory_order_acquire) < block.serial) {
            // A delay shorter than the block reads back part of the block just scheduled, which is due now.
            // Its task, on the pool, has not written it yet: the ring there still holds what was played one
            // ring length ago, or some of each. That block is late as it is made.
            silenceAfterLateTask(ctx);
            return false;
        }
    } else {
        zeroRing(mRingWriteIndex, frames);
        mTailFrames = std::max<int64_t>(0, mTailFrames - int64_t(frames));
    }
    uint32_t const readIndex = (mRingWriteIndex - 2 * uint32_t(mAudioProcessingDelay)) & RING_MASK;
    mRingWriteIndex = (mRingWriteIndex + 2 * frames) & RING_MASK;
    readRing(mRing.get(), readIndex, out + size_t(first) * 2, 2 * frames, add,
             mTasksNotThrough.load(std::memory_order_acquire) == 0);
    if (ctx->isPlaying()) {
        engine::BeatTime const duration =
            ctx->getBeatTimeDurationForRange(engine::time_fx1616(first << 8), engine::time_fx1616(last << 8));
        mGain.incQN(duration);
        mLevel.incQN(duration);
        mPan.incQN(duration);
        mTranspose.incQN(duration);
        mFormant.incQN(duration);
    }
    return true;
}

void BackgroundProcessingTimeStretchEngine::stop(engine::Context const* ctx) {
    mGain.stop();
    mLevel.stop();
    mPan.stop();
    mTranspose.stop();
    mFormant.stop();
    if (!mPlaying)
        return;
    AbstractTimeStretchEngine::stop(ctx);
    mTailFrames = mAudioProcessingDelay;
    int64_t const iteration = ctx != nullptr ? int64_t(ctx->getIteration()) : 0;
    StretchTask* task = newTask(uint64_t(iteration + mDelayChunks), StretchTask::STOP);
    if (task != nullptr)
        submit(task);
}

// ---- tasks ----

void BackgroundProcessingTimeStretchEngine::primeAround(int64_t position, bool reverse) {
    mPrimeLocation->setSampleDataRange(engine::SampleRange(std::max<int64_t>(position - PRIME_BEFORE, 0),
                                                           position + engine::Engine::getHddPrefetchRange()),
                                       reverse, engine::SimpleSamplePrimeLocation::PRIME_RANGE);
}

void BackgroundProcessingTimeStretchEngine::runSegment(SegmentRecord const& record) {
    engine::SampleStream* const stream = record.stream;
    if (!mWorker || mWorkerWarpMode != record.warpMode) {
        mWorkerWarpMode = record.warpMode;
        replaceWorker(&record);
    }
    mPrimeLocation->assignStream(stream);
    if (stream != nullptr)
        primeAround(record.startPosition, record.reverse);
    mSilenced.store(false, std::memory_order_relaxed);
    if (mWorker)
        mWorker->reset();
    mReader.reset(stream, record.reverse, record.startPosition, record.transientRate);
    if (record.onsetSlot >= 0) {
        OnsetSlot& slot = mOnsetSlots[size_t(record.onsetSlot)];
        mReader.transients.assign(slot.positions.begin(), slot.positions.end());
        slot.busy.store(false, std::memory_order_release);
    }
}

void BackgroundProcessingTimeStretchEngine::runBlock(BlockRecord const& record, bool plainRing) {
    if (mSilenced.load(std::memory_order_relaxed)) {
        zeroRing(record.ringIndex, record.frames);
        return;
    }
    engine::SampleStream* const stream = mReader.stream;
    if (stream != nullptr)
        primeAround(mReader.position, mReader.reverse);
    mReader.rate = record.rate;
    mReader.blockBeatTime = record.beatTime;
    mReader.beatTimePerFrame = record.beatTimeDiff;
    if (!mWorker || stream == nullptr) {
        // No worker for this warp mode: silence, never what the ring held before.
        zeroRing(record.ringIndex, record.frames);
        return;
    }
    stream->lockData();
    // The wait for the stream may have made this block late: it stays silent then.
    if (mSilenced.load(std::memory_order_relaxed)) {
        stream->unlockData();
        zeroRing(record.ringIndex, record.frames);
        return;
    }
    if (record.hasNewStop)
        mWorker->setStopPosition(record.newStop);
    TimeStretchWriter writer(mRing.get(), int(RING_SIZE), int(record.ringIndex), record.beatTimeDiff, record.gain,
                             record.level, record.pan, plainRing);
    for (unsigned done = 0; done < record.frames;) {
        unsigned const n = std::min(record.frames - done, TimeStretchWorker::MAX_FRAMES);
        mWorker->process(mReader, writer, n, record.rate, record.pitchFactor, record.formant, record.beatTimeDiff);
        done += n;
    }
    mReader.clearChannelPointers();
    stream->unlockData();
}

void BackgroundProcessingTimeStretchEngine::replaceWorker(SegmentRecord const* record) {
    std::unique_ptr<TimeStretchWorker> worker;
    engine::SampleStream* const stream = record != nullptr ? record->stream : nullptr;
    if (stream != nullptr)
        worker = createWorker(record->warpMode, int32_t(stream->getNumChannels()), int32_t(stream->getSampleRate()),
                              int32_t(std::lround(mEngineSampleRate)), record->stopPosition - record->startPosition,
                              record->fadeLength, record->grainSize, record->preserveTransients, record->onsetFlag,
                              record->formantEnvelopeResolution);
    mWorker = std::move(worker);
}

void BackgroundProcessingTimeStretchEngine::runStop() {
    replaceWorker(nullptr);
    mWorkerWarpMode = -1;
    mReader.reset(nullptr, false, 0, 0);
    mPrimeLocation->assignStream(nullptr);
    mPrimeLocation->setSampleDataRange(engine::SampleRange(0, 0), false,
                                       engine::SimpleSamplePrimeLocation::PRIME_RANGE);
    mSilenced.store(false, std::memory_order_relaxed);
}

} // namespace mvr::core

// The stretch engine that keeps the stretching off the audio thread. Every audio block it snapshots the
// voice's parameters into a block task for the engine's "Audio Task" deadline pool (a segment task first
// after a start, a stop task after a stop) and plays back, from an output ring, what an earlier task
// rendered one processing delay ago. A task that has not finished when its block is due is an underrun:
// the voice falls silent until the next start.
//
// Threads: the audio thread calls every operation but construction, shutdown and destruction. The tasks
// of one engine run one at a time, in creation order (each names the previous one as its predecessor;
// offline they run at once inside process); they alone touch the worker, the reader and the prime
// location's range, and write the ring only at their own block's indices, which the audio thread reads
// one processing delay later. The deadline reached travels through an atomic; everything else a task needs
// travels by value in its record. Tasks come from a free list made with the engine, so the audio thread
// allocates nothing; an exhausted list counts as a late block.
//
// Life: made by TimeStretchEngine::createForBackgroundProcessing; shutdown() drops the engine's hold on its
// last task; a task still queued keeps the engine alive until it has run.
#pragma once

#include "base/core/ThreadPool.h"
#include "src/main/cpp/dsp/IncQNInterpolator.h"
#include "stretch/AbstractTimeStretchEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {
class SimpleSamplePrimeLocation;
}

namespace mvr::core {

class TimeStretchWorker;

class BackgroundProcessingTimeStretchEngine : public AbstractTimeStretchEngine {
public:
    class StretchTask;
    class TaskList;

    static constexpr uint32_t RING_SIZE = 16384; // floats: 8192 stereo frames
    static constexpr uint32_t RING_FRAMES = RING_SIZE / 2;
    // The largest block the engine renders at once; a processing delay is clamped so that it fits the
    // ring with one such block.
    static constexpr int MAX_BLOCK_FRAMES = 1024;
    // Onset positions a segment can carry (two segments may be on their way at once).
    static constexpr size_t ONSET_CAPACITY = 4096;
    static constexpr int DEFAULT_FORMANT_ENVELOPE_RESOLUTION = 128;

    BackgroundProcessingTimeStretchEngine();
    ~BackgroundProcessingTimeStretchEngine() override;

    void setWarpMode(WarpModeEnum mode, WarpGrainSizeEnum grainSize) override;
    void start(engine::SampleStream* stream, bool reverse, bool flag, engine::time_fx1616 time, float stopSeconds,
               float fadeSeconds) override;
    void setOnsetSettings(OnsetEventTimelineNode* onsets, PreserveTransientsModeEnum preserveTransients,
                          TransientRateEnum transientRate, bool onsetFlag) override;
    void setTransposeExpression(float semitones, float slope) override { mTranspose.set(semitones, slope); }
    void setFormantExpression(float semitones, float slope) override { mFormant.set(semitones, slope); }
    void setWarpMarker(double seconds, double secondsPerBeat) override;
    void setSampleStopTime(float seconds) override;
    void setSubtractTransposeFromFormant(bool subtract) override { mSubtractTransposeFromFormant = subtract; }
    void setFormantEnvelopeResolution(int resolution) override { mFormantEnvelopeResolution = resolution; }
    void setGainExpression(float value, float slope) override { mGain.set(value, slope); }
    void setLevelExpression(float value, float slope) override { mLevel.set(value, slope); }
    void setPanExpression(float value, float slope) override { mPan.set(value, slope); }
    void setAudioProcessingDelay(int frames) override;
    bool process(engine::Context const* ctx, float* out, unsigned first, unsigned last, bool add) override;
    bool isStillProcessing() const override { return mPlaying || mTailFrames > 0; }
    void stop(engine::Context const* ctx) override;
    void shutdown() override;

    // For tests and diagnostics.
    int32_t getAudioProcessingDelay() const { return mAudioProcessingDelay; }
    int32_t getDelayChunks() const { return mDelayChunks; }
    int64_t getTailFrames() const { return mTailFrames; }
    bool isSilenced() const { return mSilenced.load(std::memory_order_relaxed); }
    int64_t getCompletedDeadline() const { return mCompletedDeadline.load(std::memory_order_relaxed); }
    size_t getPendingDeadlineCount() const { return mPendingCount; }
    // Tasks submitted whose run is not over (acquire: what a finished task wrote is seen after a 0).
    int32_t getTasksNotThrough() const { return mTasksNotThrough.load(std::memory_order_acquire); }
    int32_t getWarpMode() const { return mWarpMode; }
    // Tasks only (or a quiet engine): the worker and the warp mode it was built for.
    TimeStretchWorker* getWorker() const { return mWorker.get(); }
    int32_t getWorkerWarpMode() const { return mWorkerWarpMode; }
    Reader& getReader() { return mReader; }
    engine::SimpleSamplePrimeLocation* getPrimeLocation() const { return mPrimeLocation; }
    float const* getRing() const { return mRing.get(); }
    engine::IncQNInterpolator const& getTranspose() const { return mTranspose; }
    engine::IncQNInterpolator const& getFormant() const { return mFormant; }
    engine::IncQNInterpolator const& getGain() const { return mGain; }
    engine::IncQNInterpolator const& getLevel() const { return mLevel; }
    engine::IncQNInterpolator const& getPan() const { return mPan; }
    size_t getFreeTaskCount() const;
    // What the last block task was given.
    float getScheduledPitchFactor() const { return mScheduledPitchFactor; }
    float getScheduledFormant() const { return mScheduledFormant; }
    engine::SampleTime getScheduledRate() const { return mScheduledRate; }

    // The worker of a warp mode (none for a mode without one), as the segment task builds it.
    static std::unique_ptr<TimeStretchWorker> createWorker(int32_t warpMode, int32_t channels, int32_t sourceRate,
                                                           int32_t engineRate, int64_t stopFrame, int64_t fadeLength,
                                                           int32_t grainSize, int32_t preserveTransients,
                                                           bool onsetFlag, int32_t formantEnvelopeResolution);

private:
    friend class StretchTask;
    struct SegmentRecord;
    struct BlockRecord;

    // Audio thread: a task of the kind from the free list (null when it is empty), chained after the last
    // one, and its submission.
    StretchTask* newTask(uint64_t deadline, int kind);
    void submit(StretchTask* task);
    void zeroRing(uint32_t index, unsigned frames);
    void silenceAfterLateTask(engine::Context const* ctx);
    bool pushDeadline(int64_t deadline);

    // Task side.
    void runSegment(SegmentRecord const& record);
    // plainRing: the task runs inside its submission on the audio thread (offline), which then is the
    // ring's only user.
    void runBlock(BlockRecord const& record, bool plainRing);
    void runStop();
    // The segment task's worker for its record's warp mode (none without a stream or without a record, as
    // the stop task asks), the old one destroyed: the only heap memory the tasks make and free. Never
    // inlined: the real-time test's probe allows the allocations made under this function, by its name,
    // and no others.
    __attribute__((noinline)) void replaceWorker(SegmentRecord const* record);
    void primeAround(int64_t position, bool reverse);

    engine::SimpleSamplePrimeLocation* mPrimeLocation;
    base::core::SmartPtr<TaskList> mTasks;
    std::unique_ptr<float[]> mRing;
    uint32_t mRingWriteIndex = 0;
    // Offline without a delay, each block is written and read at the ring's front (see process).
    bool mRingAtFront = false;
    base::core::SmartPtr<base::core::DeadlineThreadPool::Task> mLastTask;
    bool mSubtractTransposeFromFormant = false;
    int32_t mFormantEnvelopeResolution = DEFAULT_FORMANT_ENVELOPE_RESOLUTION;
    float mEngineSampleRate;
    bool mRestartPending = true;
    int32_t mPreserveTransientsMode = 0;
    int32_t mTransientRate = 0;
    OnsetEventTimelineNode* mOnsets = nullptr;
    bool mOnsetFlag = false;
    int32_t mGrainSize = 1;
    int32_t mWarpMode = 0;
    int32_t mAudioProcessingDelay = 0;
    int32_t mDelayChunks = 0;
    float mPitchBase = 1.0f;
    int64_t mTailFrames = 0;
    float mScheduledPitchFactor = 1.0f;
    float mScheduledFormant = 0.0f;
    engine::SampleTime mScheduledRate = 0;
    engine::IncQNInterpolator mGain;
    engine::IncQNInterpolator mLevel;
    engine::IncQNInterpolator mPan;
    engine::IncQNInterpolator mTranspose;
    engine::IncQNInterpolator mFormant;
    // The deadlines of the block tasks not known to be done, oldest first (a fixed ring).
    std::unique_ptr<int64_t[]> mPendingDeadlines;
    size_t mPendingCapacity = 0;
    size_t mPendingFirst = 0;
    size_t mPendingCount = 0;
    std::atomic<int64_t> mCompletedDeadline{0};
    // Tasks submitted and not yet through their run: counted up before the submission and down at the end
    // of the run, so that after a submission it counts the tasks left to a pool thread. While it reads 0
    // (acquire: those tasks' writes are seen), no other thread touches the ring and this thread copies it
    // plainly; otherwise every float is a relaxed atomic access. A task the pool drops without running
    // keeps the count up, which only keeps the atomic copies.
    std::atomic<int32_t> mTasksNotThrough{0};
    std::atomic<bool> mSilenced{false};
    // Block tasks numbered as the audio thread schedules them (from 1), and the number of the last one whose
    // run is over (release: its ring span is written, or zeroed when it had nothing to play).
    uint64_t mBlocksScheduled = 0;
    std::atomic<uint64_t> mBlocksWritten{0};
    // Onset positions on their way to a segment task: a slot is the audio thread's while free and the
    // task's from its submission until it has taken the positions over.
    struct OnsetSlot {
        std::vector<int64_t> positions;
        std::atomic<bool> busy{false};
    };
    std::array<OnsetSlot, 2> mOnsetSlots;
    // Tasks only.
    std::unique_ptr<TimeStretchWorker> mWorker;
    int32_t mWorkerWarpMode = -1;
    Reader mReader;
};

} // namespace mvr::core

// The engine: the object an audio device drives. It owns the main processing context and the root of the
// processing graph, cuts every device block into chunks of at most 1024 frames, runs the root's chosen
// process function once per chunk under a forced floating-point mode, and keeps the "audio" pool and
// the "Audio Task" deadline pool on which the graph and background work run. It also drives rendering:
// real-time (a render task records outputs while the device thread keeps processing) and offline (the
// model thread renders as fast as it can while the device receives silence).
//
// Threads: the device thread calls process (and so processChunk); the model thread calls init, start,
// stop, the render requests and the rendering operations. The state word is the hand-over between
// them (every store is a full fence; the audio thread reads it once per chunk), with two semaphores for
// the stop handshake and the end of real-time rendering, and a flag the device thread holds for the
// length of each block, which an offline render waits out before it uses the context.
//
// Life: Engine(device) -> init() -> setRootNode(root) -> start() -> process() per device block ...
// stop() -> destroy. There is one engine at a time (getInstance). The document's engine supplies the
// pure operations and builds the root node.
#pragma once

#include "base/core/Object.h"
#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "base/core/ThreadPool.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/io/SampleDescription.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <vector>

namespace engine {

class AudioOutport;
class Context;
class EngineNode;
class IoDevice;
class OfflineRenderingTask;
class RealtimeRenderTask;

// The rules for chunk sizes, sample rates and device block sizes.
namespace core {

constexpr int MIN_BLOCK_SIZE = 32;
constexpr int MAX_INTERNAL_BLOCK_SIZE = 1024;
constexpr int MAX_BLOCK_SIZE = 2048;

// n when 32 <= n <= 1024, else n / k for the smallest k in 2..15 that divides n and gives 32..1024;
// throws IOException "Could not find a suitable internal buffer size for buffer size: " n.
int getInternalBlockSize(int n);
// The same search; 0 when there is none.
int findInternalBlockSize(int n);
bool isSupportedBlockSize(int n);
// A multiple of 44100 or 48000 (0 counts as one).
bool isSupportedSamplerate(int rate);
// Throws IOException for an unsupported rate or block size; else getInternalBlockSize(n).
int checkSampleRateAndBlockSize(int rate, int n);

} // namespace core

class Engine : public base::core::NonCopyable, public base::core::NonMovable {
public:
    enum State : int32_t {
        Stopped = 0,
        Running = 1,
        StopRequested = 2,
        Halted = 3,
        RenderingOffline = 4,
        RenderingRealtime = 7,
    };

    // The progress of a render range, implemented by the bounce code.
    class RenderFinishedCallback {
    public:
        virtual ~RenderFinishedCallback() = default;
        // The frames of the block just rendered that lie inside the render range; -1 when the range is
        // complete or rendering was cancelled.
        virtual int updateProgress() = 0;
        virtual void prepareRendering() = 0;
        virtual void beforeRendering() = 0;
        virtual void afterRendering() = 0;
    };

    // State Stopped, a new context; the first engine of the process builds the shared DSP tables. The
    // new engine becomes the instance.
    explicit Engine(IoDevice* device);
    virtual ~Engine();

    // Model thread. Reads the device's rate, block size and latency, chooses the chunk size (which may
    // throw IOException) and creates the pools. A sample rate below 1 Hz is refused with IOException.
    virtual void init();
    virtual RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String> paths,
                                                         std::vector<AudioOutport const*> sources,
                                                         std::vector<int> perFileValues,
                                                         RenderFinishedCallback* callback,
                                                         SampleDescription::AudioBitDepth bitDepth, bool flag) = 0;
    virtual unsigned int getInternalBufferSizeToUse(unsigned int externalBlockSize) = 0;
    virtual BeatTime getBeatTime() = 0;
    virtual double getCpuLoad() const { return mCpuLoad; }
    // Audio thread (the performance monitor); plain store.
    virtual void setCpuLoad(double load) { mCpuLoad = load; }
    virtual void dropoutOccured() = 0;
    // Audio thread, at the start of every chunk: the wall-clock time into the context.
    virtual void prepareContext();

    static Engine* getInstance() { return sInstance; }

    // Takes ownership; deletes a different previous root.
    void setRootNode(EngineNode* root);
    EngineNode* getRootNode() const { return mRoot; }
    void start();
    void stop();

    // Device thread, once per device block.
    void process(unsigned int frames, int64_t blockTimeNanos);
    // One chunk of len frames at offset of the device block.
    void processChunk(unsigned int len, unsigned int offset);
    // One block of offline rendering on the calling thread.
    void renderBlock(unsigned int frames);

    // Model thread: brackets of a batch of rendering tasks. The end leaves a stopped engine stopped and
    // gives the "audio" pool back the priority it had before an offline batch.
    void beginRenderRequest(bool realtime);
    void endRenderRequest(bool realtime);
    // Hands the device thread a real-time render task; throws IOException (and changes nothing) when the
    // engine has no running device thread or cannot make the task. Then waitForRealtimeRenderingToComplete.
    void renderToFilesRealtime(std::vector<base::core::String> paths, std::vector<AudioOutport const*> sources,
                               std::vector<int> perFileValues, RenderFinishedCallback* callback,
                               SampleDescription::AudioBitDepth bitDepth, bool flag);
    void waitForRealtimeRenderingToComplete();
    // Renders the tasks' sources into their outputs, latency-aligned; throws IOException after cleaning up
    // when a step of the main loop failed.
    void renderToFilesOffline(std::vector<OfflineRenderingTask*> const& tasks, RenderFinishedCallback* callback,
                              SampleDescription::AudioBitDepth bitDepth, bool dither);
    void flushRenderOffline();

    // Any thread, also the audio thread (lock-free push). Runs the task at once while rendering offline.
    void addAudioTask(base::core::SmartPtr<base::core::DeadlineThreadPool::Task> const& task);

    uint32_t getExternalBlockSize() const { return mExternalBlockSize; }
    uint32_t getInternalBlockSize() const { return mInternalBlockSize; }
    uint32_t baseBufferSize() const { return mInternalBlockSize; }
    // The context's sample rate rounded half away from zero.
    int getSampleRate() const;
    static int getHddPrefetchRange() { return 65536; }
    static bool isEngineProcessing() { return sIsEngineProcessing; }
    static void setIsEngineProcessing(bool processing) { sIsEngineProcessing = processing; }
    bool isEngineProcessThread() const;
    int getCurrentWorkerThreadId() const;
    int getNumWorkerThreads() const;
    bool useMulticoreProcessing() const { return mUseMulticore; }
    void setUseMulticoreProcessing(bool use) { mUseMulticore = use; }
    bool isRenderingRealtime() const { return getState() == RenderingRealtime; }
    bool isRenderingOffline() const { return getState() == RenderingOffline; }
    State getState() const { return State(mState.load(std::memory_order_seq_cst)); }
    Context* getContext() const { return mContext; }
    IoDevice* getDevice() const { return mDevice.get(); }
    int64_t getChunkStartMillis() const { return mChunkStartMillis.load(std::memory_order_relaxed); }
    // The watchdog restarts its count from a recovered device.
    void setChunkStartMillis(int64_t millis) { mChunkStartMillis.store(millis, std::memory_order_relaxed); }
    int64_t getNotRespondingSinceMillis() const { return mNotRespondingSinceMillis.load(std::memory_order_relaxed); }
    void setNotRespondingSinceMillis(int64_t millis) {
        mNotRespondingSinceMillis.store(millis, std::memory_order_relaxed);
    }
    base::core::ThreadPool* getAudioPool() const { return mAudioPool; }
    base::core::Thread::ThreadPriority getAudioPoolPriority() const { return mAudioPoolPriority; }
    static void engineLog(base::core::String const& text);

protected:
    void setState(State state) { mState.store(int32_t(state), std::memory_order_seq_cst); }

    Context* mContext;
    EngineNode* mRoot = nullptr;
    uint32_t mExternalBlockSize = 0;
    uint32_t mInternalBlockSize = 0;

private:
    // The forced mode of a chunk: saved | extra bits | all exceptions masked, rounding to nearest.
    void enterChunkFpMode();
    void leaveChunkFpMode();
    // Runs the root's chosen process function for a chunk of len frames already in the context.
    void processGraph(unsigned int len);
    void replaceAudioPool(base::core::Thread::ThreadPriority priority);
    void renderPreOrPostRoll(unsigned int blockFrames);
    // Model thread: state RenderingOffline, returning once no device block uses the context any more.
    void takeContextForOfflineRendering();

    std::atomic<int32_t> mState{Stopped};
    // True while the device thread is inside process().
    std::atomic<bool> mDeviceInBlock{false};
    std::atomic<int64_t> mChunkStartMillis{0};
    std::atomic<int64_t> mNotRespondingSinceMillis{0};
    base::core::SmartPtr<IoDevice> mDevice;
    double mCpuLoad = 0;
    uint32_t mSavedFpControl = 0;
    uint32_t mExtraFpControlBits = 0x8040; // flush-to-zero and denormals-are-zero
    bool mUseMulticore = true;
    base::core::Semaphore mStopAcknowledged{0};
    base::core::Semaphore mRealtimeRenderingDone{0};
    RealtimeRenderTask* mRealtimeRenderTask = nullptr;
    base::core::DeadlineThreadPool* mAudioTaskPool = nullptr;
    base::core::ThreadPool* mAudioPool = nullptr;
    base::core::Thread::ThreadPriority mAudioPoolPriority = 1;
    base::core::Thread::ThreadPriority mAudioPoolPriorityBeforeRender = 1;
    bool mStoppedBeforeRenderRequest = false;
    pthread_t mProcessThread{};

    static Engine* sInstance;
    static bool sIsEngineProcessing;
};

} // namespace engine

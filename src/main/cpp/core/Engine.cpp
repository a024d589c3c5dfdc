#include "src/main/cpp/core/Engine.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/Thread.h"
#include "base/core/Time.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/core/OfflineRenderingTask.h"
#include "src/main/cpp/core/RealtimeRenderTask.h"
#include "src/main/cpp/core/RealtimeTaskScope.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/cpp/io/MediaManager.h"
#include "src/main/cpp/io/MediaQueue.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <dlfcn.h>
#include <exception>
#include <thread>
#include <xmmintrin.h>

namespace engine {

namespace {

// The real-time test's probe, a library preloaded into the engine program, defines this hook to learn
// which thread is the device's and where its blocks begin (phase 0) and end (1). No other run has it.
using BlockProbe = void (*)(int phase, unsigned int frames);
BlockProbe const gBlockProbe = reinterpret_cast<BlockProbe>(dlsym(RTLD_DEFAULT, "quenda_realtime_probe_block"));

} // namespace

RealtimeTaskProbe const gRealtimeTaskProbe =
    reinterpret_cast<RealtimeTaskProbe>(dlsym(RTLD_DEFAULT, "quenda_realtime_probe_task"));
RealtimeTaskProbe const gStretchTaskProbe =
    reinterpret_cast<RealtimeTaskProbe>(dlsym(RTLD_DEFAULT, "quenda_realtime_probe_stretch"));

namespace core {

int findInternalBlockSize(int n) {
    if (n >= MIN_BLOCK_SIZE && n <= MAX_INTERNAL_BLOCK_SIZE)
        return n;
    for (int k = 2; k <= 15; ++k) {
        if (n % k == 0 && n / k >= MIN_BLOCK_SIZE && n / k <= MAX_INTERNAL_BLOCK_SIZE)
            return n / k;
    }
    return 0;
}

int getInternalBlockSize(int n) {
    int const size = findInternalBlockSize(n);
    if (size == 0)
        throw base::core::IOException(base::core::String(
            base::core::StringBuilder("Could not find a suitable internal buffer size for buffer size: ") + n));
    return size;
}

bool isSupportedBlockSize(int n) {
    if (n < MIN_BLOCK_SIZE || n > MAX_BLOCK_SIZE)
        return false;
    if (n <= MAX_INTERNAL_BLOCK_SIZE)
        return true;
    for (int k = 2; k <= 15; ++k) {
        if (n % k == 0)
            return true;
    }
    return false;
}

bool isSupportedSamplerate(int rate) {
    return rate % 44100 == 0 || rate % 48000 == 0;
}

int checkSampleRateAndBlockSize(int rate, int n) {
    if (!isSupportedSamplerate(rate))
        throw base::core::IOException(base::core::String(base::core::StringBuilder("Unsupported sample rate: ") + rate +
                                                         " must be a multiple of 44100Hz or 48000Hz"));
    if (!isSupportedBlockSize(n))
        throw base::core::IOException(base::core::String(base::core::StringBuilder("Unsupported block size: ") + n +
                                                         " is not in the range " + MIN_BLOCK_SIZE + " to " +
                                                         MAX_BLOCK_SIZE));
    return getInternalBlockSize(n);
}

} // namespace core

namespace {

constexpr uint32_t ALL_EXCEPTIONS_MASKED = 0x1F80;
constexpr uint32_t ROUNDING_BITS = 0x6000;
constexpr unsigned int MAX_RENDER_BLOCK = 1024;
constexpr unsigned int ROLL_FRAMES = 65536;

int64_t wallClockNanos() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

Engine* Engine::sInstance = nullptr;
bool Engine::sIsEngineProcessing = false;

Engine::Engine(IoDevice* device) : mContext(new Context()), mDevice(device) {
    shared_constants::init();
    sInstance = this;
}

Engine::~Engine() {
    if (sInstance == this)
        sInstance = nullptr;
    delete mAudioPool;
    delete mAudioTaskPool;
    delete mRealtimeRenderTask;
    mDevice = nullptr;
    delete mRoot;
    delete mContext;
}

void Engine::init() {
    double const sampleRate = mDevice->getUsedSampleRate();
    int const rate = int(sampleRate);
    // The chunk period and the context's reciprocal divide by it.
    if (rate <= 0)
        throw base::core::IOException(base::core::String(base::core::StringBuilder("Unsupported sample rate: ") + rate +
                                                         " must be a multiple of 44100Hz or 48000Hz"));
    int const blockSize = mDevice->getUsedBlockSize();
    unsigned int const internal = getInternalBufferSizeToUse(unsigned(blockSize));
    mExternalBlockSize = uint32_t(blockSize);
    mInternalBlockSize = internal;
    mContext->setSampleRate(sampleRate);
    mContext->setAudioIoLatency(mDevice->getOutputLatencyInSamples());
    base::core::setRealtimeThreadProcessingPeriod(int(mExternalBlockSize), rate);

    bool const realtime = mDevice->isRealTime();
    replaceAudioPool(realtime ? 1 : 4);
    MediaManager::setIsRealtime(realtime);
    delete mAudioTaskPool;
    mAudioTaskPool = nullptr;
    mAudioTaskPool = new base::core::DeadlineThreadPool(base::core::String("Audio Task"),
                                                        unsigned(base::core::Thread::getNumHardwareThreads()), 2);
}

void Engine::replaceAudioPool(base::core::Thread::ThreadPriority priority) {
    int const threads = mAudioPool ? mAudioPool->numThreads() : base::core::Thread::getNumHardwareThreads();
    delete mAudioPool;
    mAudioPool = nullptr;
    mAudioPool = new base::core::ThreadPool(base::core::String("audio"), unsigned(threads), priority);
    mAudioPoolPriority = priority;
}

void Engine::setRootNode(EngineNode* root) {
    if (mRoot != root)
        delete mRoot;
    mRoot = root;
    if (mRoot)
        mRoot->configureProcessFunc();
}

void Engine::start() {
    sIsEngineProcessing = true;
    mChunkStartMillis.store(base::core::currentTimeMillis(), std::memory_order_relaxed);
    mNotRespondingSinceMillis.store(0, std::memory_order_relaxed);
    if (mDevice)
        mDevice->setEngine(this);
    setState(Running);
}

void Engine::stop() {
    if (getState() == Stopped)
        return;
    setState(Stopped);
    sIsEngineProcessing = false;
    if (mDevice)
        mDevice->setEngine(nullptr);
}

int Engine::getSampleRate() const {
    return int(std::round(mContext->getSampleRate()));
}

bool Engine::isEngineProcessThread() const {
    return pthread_equal(pthread_self(), mProcessThread) != 0;
}

int Engine::getCurrentWorkerThreadId() const {
    return mUseMulticore ? base::core::ThreadPool::getCurrentThreadIndex() : 0;
}

int Engine::getNumWorkerThreads() const {
    if (!mUseMulticore || !mAudioPool)
        return 1;
    return mAudioPool->numThreads();
}

void Engine::engineLog(base::core::String const& text) {
    base::core::getOut()->writeLine(text);
}

void Engine::prepareContext() {
    mContext->setWallClockNanos(wallClockNanos());
}

// --- Audio thread ---

void Engine::process(unsigned int frames, int64_t blockTimeNanos) {
    if (gBlockProbe != nullptr)
        gBlockProbe(0, frames);
    mProcessThread = pthread_self();
    // Media jobs posted from here are refused rather than run in place when the media queue is full.
    MediaQueue::markRealtimeThread(true);
    // The block is claimed before the state is read: a render that takes the context over sets its state
    // first and then waits for the claim to end (takeContextForOfflineRendering), so at most one of the
    // two threads touches the context, whichever order the two stores come in.
    mDeviceInBlock.store(true, std::memory_order_seq_cst);
    State const state = getState();
    if (state == Running || state == RenderingRealtime) {
        mContext->setFullLen(frames);
        mContext->setBlockTimeNanos(blockTimeNanos);
    }
    for (unsigned int offset = 0; offset < frames; offset += mInternalBlockSize)
        processChunk(std::min(frames - offset, mInternalBlockSize), offset);
    mDeviceInBlock.store(false, std::memory_order_release);
    MediaManager::wakeUp();
    if (gBlockProbe != nullptr)
        gBlockProbe(1, frames);
}

void Engine::enterChunkFpMode() {
    mSavedFpControl = _mm_getcsr();
    _mm_setcsr((mSavedFpControl | mExtraFpControlBits | ALL_EXCEPTIONS_MASKED) & ~ROUNDING_BITS);
}

void Engine::leaveChunkFpMode() {
    _mm_setcsr(mSavedFpControl);
}

void Engine::processGraph(unsigned int len) {
    if (mRoot)
        mRoot->process(mContext);
    mContext->setSampleTimeSinceEngineStart(mContext->getSampleTimeSinceEngineStart() + len);
}

void Engine::processChunk(unsigned int len, unsigned int offset) {
    mChunkStartMillis.store(base::core::currentTimeMillis(), std::memory_order_relaxed);
    mNotRespondingSinceMillis.store(0, std::memory_order_relaxed);

    State const state = getState();
    switch (state) {
    case Running:
    case RenderingRealtime: {
        enterChunkFpMode();
        // Node changes of the model side are applied here, between chunks.
        if (mRoot)
            mRoot->processQueue();
        // The chunk's length is known to the context's preparation (periodic work counts frames).
        mContext->setLen(len);
        mContext->setIoDeviceOffset(offset);
        prepareContext();
        if (state == RenderingRealtime)
            mRealtimeRenderTask->beforeProcess(mContext);
        if (mRoot)
            mRoot->process(mContext);
        if (state == RenderingRealtime && !mRealtimeRenderTask->afterProcess(mContext)) {
            setState(Running);
            mRealtimeRenderingDone.release(1);
        }
        mContext->setSampleTimeSinceEngineStart(mContext->getSampleTimeSinceEngineStart() + len);
        leaveChunkFpMode();
        break;
    }
    case RenderingOffline: {
        AudioBuffer const* silence = NULLPORT_STEREO.getBuffer();
        int const outputs = mDevice->getOutputChannelCount();
        for (int i = 0; i < outputs; i += 2) {
            int const channels[2] = {i, i + 1};
            // An odd last output is pushed alone: there is no channel i + 1 to write.
            mDevice->pushOutput(silence, channels, i + 1 < outputs ? 2 : 1, len, offset);
        }
        break;
    }
    case StopRequested:
        setState(Halted);
        mStopAcknowledged.release(1);
        break;
    default:
        break;
    }
    wakeUpMidiThreads();
}

void Engine::renderBlock(unsigned int frames) {
    enterChunkFpMode();
    mContext->setLen(frames);
    prepareContext();
    processGraph(frames);
    leaveChunkFpMode();
}

void Engine::addAudioTask(base::core::SmartPtr<base::core::DeadlineThreadPool::Task> const& task) {
    if (getState() == RenderingOffline) {
        // Offline, background work is part of the block being rendered.
        base::core::SmartPtr<base::core::DeadlineThreadPool::Task> next = task;
        while (next) {
            next->run();
            next = next->finished();
        }
        return;
    }
    mAudioTaskPool->addTask(task);
}

// --- Model thread: rendering ---

void Engine::beginRenderRequest(bool realtime) {
    // A stopped engine (never started, or given up by the watchdog) has no device thread: it must still
    // be stopped after the request, or the next offline request would wait for an acknowledgement that
    // nobody sends.
    mStoppedBeforeRenderRequest = getState() == Stopped;
    if (realtime)
        return;
    // Only a running device thread can acknowledge; a stopped engine has none to park.
    if (!mStoppedBeforeRenderRequest) {
        setState(StopRequested);
        mStopAcknowledged.wait();
    }
    MediaManager::setIsRealtime(false);
    mAudioPoolPriorityBeforeRender = mAudioPoolPriority;
    replaceAudioPool(4);
}

void Engine::endRenderRequest(bool realtime) {
    if (!realtime) {
        // Back to the level the pool had: real-time only where the engine runs on a real-time device.
        replaceAudioPool(mAudioPoolPriorityBeforeRender);
        MediaManager::setIsRealtime(true);
    }
    setState(mStoppedBeforeRenderRequest ? Stopped : Running);
    mStoppedBeforeRenderRequest = false;
}

void Engine::renderToFilesRealtime(std::vector<base::core::String> paths, std::vector<AudioOutport const*> sources,
                                   std::vector<int> perFileValues, RenderFinishedCallback* callback,
                                   SampleDescription::AudioBitDepth bitDepth, bool flag) {
    // Only a running device thread ever ends a real-time render: without one (never started, stopped, or
    // given up by the watchdog, which runs on the waiting thread) the wait would never return.
    if (getState() != Running)
        throw base::core::IOException(base::core::String("Real-time bouncing needs a running audio device"));
    RealtimeRenderTask* task = createRealtimeRenderTask(std::move(paths), std::move(sources), std::move(perFileValues),
                                                        callback, bitDepth, flag);
    if (task == nullptr)
        throw base::core::IOException(base::core::String("The engine could not prepare the real-time bounce"));
    delete mRealtimeRenderTask;
    mRealtimeRenderTask = task;
    setState(RenderingRealtime);
}

void Engine::waitForRealtimeRenderingToComplete() {
    mRealtimeRenderingDone.wait();
    if (mRealtimeRenderTask) {
        mRealtimeRenderTask->shutdown();
        delete mRealtimeRenderTask;
        mRealtimeRenderTask = nullptr;
    }
}

void Engine::takeContextForOfflineRendering() {
    setState(RenderingOffline);
    // A device block that saw the state before the store above may still be using the context; the
    // next one sees the new state and only pushes silence.
    while (mDeviceInBlock.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void Engine::flushRenderOffline() {
    takeContextForOfflineRendering();
    renderBlock(std::min(mInternalBlockSize, MAX_RENDER_BLOCK));
    setState(Halted);
}

void Engine::renderPreOrPostRoll(unsigned int blockFrames) {
    for (unsigned int rendered = 0; rendered < ROLL_FRAMES; rendered += blockFrames)
        renderBlock(blockFrames);
}

void Engine::renderToFilesOffline(std::vector<OfflineRenderingTask*> const& tasks, RenderFinishedCallback* callback,
                                  SampleDescription::AudioBitDepth bitDepth, bool dither) {
    takeContextForOfflineRendering();

    SampleDescription description;
    description.length = 0;
    description.bitDepth = bitDepth;
    description.channels = 2;
    description.sampleRate = uint32_t(int(mContext->getSampleRate()));

    unsigned int const b = std::min(mInternalBlockSize, MAX_RENDER_BLOCK);
    // The conversion writes whole vectors: room for 8 values more.
    std::vector<float> interleaved(2 * size_t(b) + 8);
    int const identity[2] = {0, 1};
    bool const clip = bitDepth != SampleDescription::BIT_DEPTH_FLOAT;

    size_t started = 0;
    bool rollsDone = false;
    std::exception_ptr failure;       // anything but a base exception: rethrown as it is
    base::core::String mainLoopError; // a base exception of the main loop: carried by an IOException
    bool mainLoopFailed = false;

    try {
        for (; started < tasks.size(); ++started)
            tasks[started]->startOfflineRendering(description, started == 0);
        callback->prepareRendering();
        renderPreOrPostRoll(b);
        callback->beforeRendering();
        rollsDone = true;

        try {
            int64_t rendered = 0; // P: frames rendered in the loop
            int64_t inRange = 0;  // W: in-range frames so far
            bool rangeComplete = false;
            for (;;) {
                renderBlock(b);
                int n = rangeComplete ? -1 : callback->updateProgress();
                if (n == -1) {
                    // The range is over (or cancelled), but the sources that lag still owe their last
                    // latency frames: keep rendering blocks that add nothing to the range until every
                    // file has them.
                    rangeComplete = true;
                    n = 0;
                }
                bool allFinished = true;
                for (OfflineRenderingTask* task : tasks) {
                    AudioBuffer const* source = task->getOfflineRenderingAudioSource()->getBuffer();
                    source->toInterleavedFloat32Data(interleaved.data(), b, 2, identity, clip);
                    if (dither && bitDepth != SampleDescription::BIT_DEPTH_FLOAT)
                        ditherTriangular(interleaved.data(), bitDepth, int(2 * b));
                    int64_t const latency = task->getOfflineRenderingAudioSourceLatency();
                    int64_t const start = std::max<int64_t>(0, latency - rendered);
                    int64_t const end = std::min<int64_t>(b, n + latency - (rendered - inRange));
                    if (start < end)
                        task->writeOfflineRenderedInterleavedSamples(interleaved.data() + 2 * start,
                                                                     unsigned(end - start));
                    if (end > 0)
                        allFinished = false;
                }
                rendered += b;
                inRange += n;
                if (allFinished)
                    break;
            }
        } catch (base::core::Exception const& e) {
            mainLoopFailed = true;
            mainLoopError = e.getMessage();
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // Whatever happened, every started output is completed and the engine leaves offline rendering.
    if (rollsDone) {
        try {
            callback->afterRendering();
            renderPreOrPostRoll(b);
        } catch (...) {
            if (!failure && !mainLoopFailed)
                failure = std::current_exception();
        }
    }
    for (size_t i = 0; i < started; ++i) {
        try {
            tasks[i]->finishedOfflineRendering(i + 1 == started);
        } catch (...) {
            if (!failure && !mainLoopFailed)
                failure = std::current_exception();
        }
    }
    setState(Halted);

    if (mainLoopFailed)
        throw base::core::IOException(mainLoopError);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace engine

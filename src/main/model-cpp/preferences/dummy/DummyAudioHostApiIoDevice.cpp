#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include "base/core/Mutex.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/preferences/HostTimeSmoothing.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <exception>

namespace mvr::preferences {

namespace {

int64_t nanosOf(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * NANOS_PER_SECOND + now.tv_nsec;
}

// Deadlines are kept on the monotonic clock: a wall clock set back would otherwise stall the device for
// as long as it jumped.
void sleepUntil(int64_t deadline) {
    int64_t const left = deadline - nanosOf(CLOCK_MONOTONIC);
    if (left <= 0)
        return;
    timespec request{time_t(left / NANOS_PER_SECOND), long(left % NANOS_PER_SECOND)};
    timespec remaining{};
    while (nanosleep(&request, &remaining) == -1 && errno == EINTR)
        request = remaining;
}

} // namespace

DummyAudioHostApiIoDevice::DummyAudioHostApiIoDevice(int sampleRate, int blockSize)
    : mSampleRate(sampleRate < MIN_SAMPLE_RATE ? MIN_SAMPLE_RATE : sampleRate),
      mBlockSize(blockSize < MIN_BLOCK_SIZE ? DEFAULT_BLOCK_SIZE : blockSize) {}

DummyAudioHostApiIoDevice::~DummyAudioHostApiIoDevice() {
    if (mThread)
        stopProcessing();
}

int64_t DummyAudioHostApiIoDevice::periodNanoseconds(int blockSize, double sampleRate, double speed) {
    return int64_t(double(blockSize) * double(NANOS_PER_SECOND) / (sampleRate * speed));
}

void DummyAudioHostApiIoDevice::setIsRealTime(bool realTime, double speed) {
    mRealTime = realTime;
    mSpeed = std::isfinite(speed) && speed > 0.0 ? speed : 1.0;
}

void DummyAudioHostApiIoDevice::open() {
    if (mSimulateErrorOnOpen)
        throw base::core::IOException(base::core::String("Dummy error opening device"));
    mOpen = true;
}

void DummyAudioHostApiIoDevice::startProcessing() {
    if (mSimulateErrorOnStartProcessing)
        throw base::core::IOException(base::core::String("Dummy error starting processing"));
    // A thread of an earlier start is ended first: replacing a running std::thread would end the process.
    if (mThread) {
        mStopRequested.store(true, std::memory_order_relaxed);
        mThread->join();
        mThread.reset();
    }
    mStopRequested.store(false, std::memory_order_relaxed);
    mThread = std::make_unique<std::thread>([this] { run(); });
}

void DummyAudioHostApiIoDevice::setEngine(engine::Engine* engine) {
    base::core::SpinLockGuard guard(mLock);
    mEngine = engine;
}

void DummyAudioHostApiIoDevice::stopProcessing() {
    mStopRequested.store(true, std::memory_order_relaxed);
    if (mThread) {
        mThread->join();
        mThread.reset();
    }
    base::core::SpinLockGuard guard(mLock);
    mEngine = nullptr;
}

void DummyAudioHostApiIoDevice::close() {
    mOpen = false;
    mTransportPlaying.store(false, std::memory_order_relaxed);
}

void DummyAudioHostApiIoDevice::pullInput(engine::AudioBuffer* destination, int const*, int, unsigned int,
                                          unsigned int) {
    if (destination)
        destination->clear();
}

void DummyAudioHostApiIoDevice::requestTransportStop(mvr::core::TransportNode* transportNode) {
    AudioHostApiIoDevice::requestTransportStop(transportNode);
    mTransportPlaying.store(false, std::memory_order_relaxed);
}

void DummyAudioHostApiIoDevice::transportReadyToStart(mvr::core::TransportNode* transportNode) {
    AudioHostApiIoDevice::transportReadyToStart(transportNode);
    mTransportPlaying.store(true, std::memory_order_relaxed);
}

// Device thread.
void DummyAudioHostApiIoDevice::run() {
    bool const realTime = mRealTime;
    int const blockSize = mBlockSize;
    int64_t const period = periodNanoseconds(blockSize, mSampleRate, mSpeed);
    int64_t const streamStep = int64_t(blockSize) * NANOS_PER_SECOND / int64_t(mSampleRate * mSpeed);
    int64_t deadline = nanosOf(CLOCK_MONOTONIC) + period;
    int64_t streamTime = nanosOf(CLOCK_REALTIME);

    while (!mStopRequested.load(std::memory_order_relaxed)) {
        {
            base::core::SpinLockGuard guard(mLock);
            if (mEngine) {
                // Nothing may escape the thread; a failed block is reported and the next one runs.
                try {
                    mEngine->process(unsigned(blockSize), streamTime);
                } catch (base::core::Exception const& e) {
                    base::core::getError()->writeLine(e.getMessage());
                } catch (std::exception const& e) {
                    base::core::getError()->writeLine(e.what());
                }
            }
        }

        // The host time of the next block: follows the wall clock with a one-pole filter of weight 1/256,
        // restarting from it when they drift more than 50 ms apart.
        streamTime = smoothHostTime(streamTime, realtimeClockNanos()) + streamStep;

        if (!realTime && mTransportPlaying.load(std::memory_order_relaxed)) {
            // Unpaced; when the transport stops, pacing resumes one period from here rather than racing
            // through the time spent unpaced.
            deadline = nanosOf(CLOCK_MONOTONIC);
            continue;
        }
        // Absolute deadlines: an overlong block is followed at once by the next, without drift.
        deadline += period;
        sleepUntil(deadline);
    }
}

} // namespace mvr::preferences

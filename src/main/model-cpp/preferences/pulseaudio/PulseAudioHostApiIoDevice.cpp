/*
 * Plays engine blocks through a PulseAudio stream, driven by the server's write requests. Opening
 * is a chain of callbacks on the PulseAudio thread: context connected, stream created and
 * connected, first timing answer; its end or its first failure releases the semaphore on which
 * open() waits. After that each write request renders whole blocks, and Engine::process hands its
 * samples back through pushOutput while mOutputSamples is set. Closing runs the teardown on the
 * same thread, waits for it, and only then ends the thread. mOpenState decides who may release the
 * semaphore, so open() and close() each consume exactly one count.
 */
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApiIoDevice.h"

#include "base/core/Mutex.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/HostTimeSmoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

namespace mvr::preferences {

namespace {

// "selected_sample_rate" comes from the application unchecked: what has no int32 truncation counts as
// unset.
int sampleRateOf(AudioIoDevice const* device) {
    // A missing device yields 0.0, which the check below turns into the default rate.
    double const rate = device ? device->getSelectedSampleRate() : 0.0;
    // Finiteness has to be tested explicitly: NaN makes both comparisons false and would reach the
    // cast, which is undefined for it. A rate of 48000.7 becomes 48000, while 0.5 gives 44100.
    if (!std::isfinite(rate) || rate < 1.0 || rate > double(std::numeric_limits<int32_t>::max()))
        return PulseAudioHostApiIoDevice::DEFAULT_SAMPLE_RATE;
    return int(rate);
}

int blockSizeOf(AudioIoDevice const* device) {
    if (!device)
        return 0;
    // Zero stands for no selection. A negative value passes through unchanged and is caught by the
    // constructor's range check, which leaves the device without a spare block so that open()
    // refuses it.
    int32_t const selected = device->getSelectedBlockSize();
    return selected != 0 ? selected : device->getPreferredBlockSize();
}

// The client's identity towards the server; the text of the icon name differs from the environment's
// on purpose.
struct ClientProperty {
    char const* key;
    char const* value;
};
constexpr ClientProperty CONTEXT_PROPERTIES[] = {
    {"media.role", "production"},
    {"filter.want", ""},
    {"filter.apply", ""},
    {"application.name", "Quenda Studio"},
    {"application.id", "quenda.QuendaStudio"},
    {"application.version", "X.Y.Z"},
    {"application.icon_name", "quenda_studio"},
    {"application.language", "en_US"},
};

void ignoreStream(pulse::Stream*, void*) {}
void ignoreRequest(pulse::Stream*, size_t, void*) {}
void ignoreEvent(pulse::Stream*, char const*, pulse::PropertyList*, void*) {}

} // namespace

PulseAudioHostApiIoDevice::PulseAudioHostApiIoDevice(AudioIoDevice* modelDevice, PulseAudioDynamicLibrary& library)
    : mModelDevice(modelDevice), mLibrary(library), mBlockSize(blockSizeOf(modelDevice)),
      mSampleRate(sampleRateOf(modelDevice)) {
    mSampleSpec.format = pulse::SAMPLE_FLOAT32LE;
    mSampleSpec.rate = uint32_t(mSampleRate);
    mSampleSpec.channels = CHANNEL_COUNT;
    mChannelMap.channels = CHANNEL_COUNT;
    mChannelMap.map[0] = pulse::CHANNEL_POSITION_FRONT_LEFT;
    mChannelMap.map[1] = pulse::CHANNEL_POSITION_FRONT_RIGHT;
    // Only a usable block size gets buffer attributes and a spare block; the null mSpareBlock is
    // what open() and the write path test later. For 512 frames a block is 4096 bytes, so the
    // server is asked to hold 8192 and to request at least 4096 at a time. The upper limit also
    // keeps these products far inside 32 bits.
    if (mBlockSize >= 1 && mBlockSize <= MAX_BLOCK_SIZE) {
        uint32_t const blockBytes = uint32_t(mBlockSize) * uint32_t(BYTES_PER_FRAME);
        mBufferAttributes.maxlength = pulse::BUFFER_ATTRIBUTE_DEFAULT;
        mBufferAttributes.tlength = blockBytes * 2;
        mBufferAttributes.prebuf = pulse::BUFFER_ATTRIBUTE_DEFAULT;
        mBufferAttributes.minreq = blockBytes;
        mBufferAttributes.fragsize = blockBytes;
        void* memory = nullptr;
        if (posix_memalign(&memory, 32, blockBytes) != 0)
            throw std::bad_alloc();
        mSpareBlock = static_cast<float*>(memory);
    }
}

PulseAudioHostApiIoDevice::~PulseAudioHostApiIoDevice() {
    // The PulseAudio thread may be rendering into the spare block, so the thread has to be gone
    // before the memory is freed.
    if (mThread)
        closeSequence();
    std::free(mSpareBlock);
}

// Adding 999999 before the division rounds up: at 44100 Hz, 20000 microseconds give exactly 882
// frames and 20001 give 883. The 128-bit product cannot overflow, and a result beyond int is held
// at the largest int.
int PulseAudioHostApiIoDevice::latencyInFrames(int sampleRate, pulse::Microseconds latency) {
    if (sampleRate <= 0)
        return 0;
    // In integers: the floating-point product of 10^-6 puts exact frame counts a hair above themselves.
    unsigned __int128 const frames = ((unsigned __int128)latency * unsigned(sampleRate) + 999999u) / 1000000u;
    return frames > unsigned(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(frames);
}

// --- Object-manager thread ---

void PulseAudioHostApiIoDevice::open() {
    mOpenState.store(OPENING, std::memory_order_release);
    if (!mLibrary.isBound())
        throw base::core::IOException(base::core::String("PulseAudio library is not loaded"));
    // Without a block there is nothing to ask the server for; the write loop would never end.
    if (!mSpareBlock)
        throw base::core::IOException(
            base::core::String(base::core::StringBuilder("Unsupported block size: ") + mBlockSize));

    // An open device opened again starts over: its stream and context go before their main loop does.
    if (mThread)
        closeSequence();
    pulse::MainLoop* mainLoop = mLibrary.pa_mainloop_new();
    if (!mainLoop)
        throw std::bad_alloc();
    mThread = new PulseThread(mLibrary, mainLoop);
    mMainLoop = mainLoop;
    mMainLoopApi = mLibrary.pa_mainloop_get_api(mainLoop);
    mErrorMessage = base::core::String();
    // Must be set before the thread can run anything: timingInfoCallback and failOpen release the
    // semaphore only when they find this state, and the wait below would otherwise never end.
    mOpenState.store(MAIN_LOOP_RUNNING, std::memory_order_release);
    mThread->start();

    // openOperation merely starts the connection. The wait ends when the timing answer has arrived
    // or when any step in between has failed.
    runOnPulseThread(&openOperation);
    mCompletion.wait();

    // The message is read after closeSequence has joined the thread, so no callback can still be
    // writing it.
    if (mOpenState.load(std::memory_order_acquire) == FAILED) {
        closeSequence();
        throw base::core::IOException(mErrorMessage);
    }
    if (mModelDevice) {
        mModelDevice->setActiveInputLatency(0);
        mModelDevice->setActiveOutputLatency(mOutputLatency.load(std::memory_order_relaxed));
    }
}

void PulseAudioHostApiIoDevice::startProcessing() {
    // mMainLoop is set from a started open() until stopThread(), so it tells whether there is a
    // thread to queue work on.
    if (!mMainLoop)
        throw base::core::IOException(base::core::String("Device is not open"));
    runOnPulseThread(&startOperation);
}

void PulseAudioHostApiIoDevice::setEngine(engine::Engine* engine) {
    // The write path holds the same lock around Engine::process. Once setEngine(nullptr) has
    // returned, no block is running in the former engine and none will start, so the caller may
    // then dispose of it.
    base::core::SpinLockGuard guard(mEngineLock);
    mEngine = engine;
}

void PulseAudioHostApiIoDevice::stopProcessing() {
    // Stopping a closed device does nothing, whereas starting one throws.
    if (!mMainLoop)
        return;
    runOnPulseThread(&stopOperation);
}

void PulseAudioHostApiIoDevice::close() {
    if (mThread)
        closeSequence();
}

void PulseAudioHostApiIoDevice::closeSequence() {
    // Stream and context are released on the thread that uses them, and the wait makes sure this
    // has happened before the main loop they depend on goes away.
    runOnPulseThread(&closeOperation);
    mCompletion.wait();
    stopThread();
}

void PulseAudioHostApiIoDevice::stopThread() {
    // The pointers are cleared only after the join, because operations on the thread still read
    // them. From then on the device counts as closed.
    mThread->requestStop();
    mThread->join();
    mThread = nullptr;
    mMainLoop = nullptr;
    mMainLoopApi = nullptr;
}

// Callers must have checked that a thread exists, as mThread is used without a test. The device
// travels as user data, so it has to stay alive until the operation has run.
void PulseAudioHostApiIoDevice::runOnPulseThread(pulse::OnceCallback operation) {
    mThread->runOnThread(mMainLoopApi, operation, this);
}

// --- PulseAudio thread ---

void PulseAudioHostApiIoDevice::openOperation(pulse::MainLoopApi*, void* userData) {
    auto* device = static_cast<PulseAudioHostApiIoDevice*>(userData);
    PulseAudioDynamicLibrary& pa = device->mLibrary;
    // The list belongs to this function and is freed on both ways out; the context keeps its own
    // copy.
    pulse::PropertyList* properties = pa.pa_proplist_new();
    for (ClientProperty const& property : CONTEXT_PROPERTIES)
        pa.pa_proplist_sets(properties, property.key, property.value);

    device->mContext = pa.pa_context_new_with_proplist(device->mMainLoopApi, "Quenda Studio", properties);
    if (!device->mContext) {
        pa.pa_proplist_free(properties);
        // The misspelling is the text users have always seen.
        device->failOpen(base::core::String("Count not create pulse audio's context"));
        return;
    }
    // Installed before connecting, since the connection's progress is reported only through this
    // callback and everything after it starts from there.
    pa.pa_context_set_state_callback(device->mContext, &contextStateCallback, device);
    // The null server name selects the default server. A result of zero only means that the
    // attempt has begun; a server that cannot be reached may show up later as a failed state.
    int const result = pa.pa_context_connect(device->mContext, nullptr, pulse::CONTEXT_NOFLAGS, nullptr);
    pa.pa_proplist_free(properties);
    if (result < 0)
        device->failCall("pulseDLL.pa_context_connect(_paCtx, nullptr, PA_CONTEXT_NOFLAGS, nullptr) failed: ", result);
}

// Works from whatever stage the open reached: a stream or context that was never created is
// skipped, and the semaphore is released in every case, because closeSequence always waits. The
// stream goes before the context it was created from.
void PulseAudioHostApiIoDevice::closeOperation(pulse::MainLoopApi*, void* userData) {
    auto* device = static_cast<PulseAudioHostApiIoDevice*>(userData);
    PulseAudioDynamicLibrary& pa = device->mLibrary;
    // No callback may reach the device once this returns: the disconnects below still report states.
    if (device->mStream) {
        device->clearStreamCallbacks();
        pa.pa_stream_disconnect(device->mStream);
        pa.pa_stream_unref(device->mStream);
        device->mStream = nullptr;
    }
    if (device->mContext) {
        pa.pa_context_set_state_callback(device->mContext, nullptr, nullptr);
        pa.pa_context_disconnect(device->mContext);
        // Disconnecting ends the connection but keeps the object; the device's own reference has
        // to be dropped separately.
        pa.pa_context_unref(device->mContext);
        device->mContext = nullptr;
    }
    device->mOutputSamples = nullptr;
    device->mCompletion.release(1);
}

void PulseAudioHostApiIoDevice::startOperation(pulse::MainLoopApi*, void* userData) {
    auto* device = static_cast<PulseAudioHostApiIoDevice*>(userData);
    if (device->mStream) {
        // A trigger alone leaves a stream that a stop corked silent.
        if (device->mCorked)
            device->dropOperation(device->mLibrary.pa_stream_cork(device->mStream, 0, nullptr, nullptr));
        device->mCorked = false;
        // Asks for playback to begin now instead of when the prebuffer has filled.
        device->dropOperation(device->mLibrary.pa_stream_trigger(device->mStream, nullptr, nullptr));
    }
    // The predicted time dates from before the pause, so the next block takes the clock as it is
    // instead of being smoothed towards the old prediction.
    device->mResetTiming = true;
}

void PulseAudioHostApiIoDevice::stopOperation(pulse::MainLoopApi*, void* userData) {
    auto* device = static_cast<PulseAudioHostApiIoDevice*>(userData);
    if (device->mStream) {
        device->dropOperation(device->mLibrary.pa_stream_cork(device->mStream, 1, nullptr, nullptr));
        // Remembered so that the next start knows it must uncork before it triggers.
        device->mCorked = true;
    }
}

// Dropping the reference does not cancel the request, it only gives up tracking its outcome. A
// request the library could not issue comes back as null and is ignored.
void PulseAudioHostApiIoDevice::dropOperation(pulse::Operation* operation) {
    if (operation)
        mLibrary.pa_operation_unref(operation);
}

// Reacts to the final states and to readiness; the steps of connecting and authorizing in between
// pass without effect.
void PulseAudioHostApiIoDevice::contextStateCallback(pulse::Context* context, void* userData) {
    auto* device = static_cast<PulseAudioHostApiIoDevice*>(userData);
    PulseAudioDynamicLibrary& pa = device->mLibrary;
    int const state = pa.pa_context_get_state(context);
    if (state == pulse::CONTEXT_READY) {
        device->onContextReady();
    } else if (state == pulse::CONTEXT_FAILED || state == pulse::CONTEXT_TERMINATED) {
        // A context that never gets ready would otherwise leave open() waiting for good.
        char const* reason = pa.pa_strerror(pa.pa_context_errno(context));
        device->failOpen(base::core::String(base::core::StringBuilder("Could not connect to the PulseAudio server: ") +
                                            (reason ? reason : "unknown error")));
    }
}

void PulseAudioHostApiIoDevice::onContextReady() {
    PulseAudioDynamicLibrary& pa = mLibrary;
    mStream = pa.pa_stream_new(mContext, "output", &mSampleSpec, &mChannelMap);
    // The stream is connected without a corked flag, so a mark left by a stop on an earlier stream
    // no longer applies.
    mCorked = false;
    if (!mStream) {
        // A rate or format the library refuses.
        failCall("pulseDLL.pa_stream_new(_paCtx, \"output\", &_sampleSpec, &_channelMap) failed: ",
                 pa.pa_context_errno(mContext));
        return;
    }
    // Installed before the connection, so that no state change of the stream goes unseen.
    pa.pa_stream_set_state_callback(mStream, &streamStateCallback, this);
    // This callback is the source of all audio: the engine runs only when the server asks for data
    // here.
    pa.pa_stream_set_write_callback(mStream, &writeCallback, this);
    pa.pa_stream_set_read_callback(mStream, &ignoreRequest, this);
    pa.pa_stream_set_underflow_callback(mStream, &ignoreStream, this);
    pa.pa_stream_set_overflow_callback(mStream, &ignoreStream, this);
    pa.pa_stream_set_started_callback(mStream, &ignoreStream, this);
    pa.pa_stream_set_latency_update_callback(mStream, &latencyUpdateCallback, this);
    pa.pa_stream_set_moved_callback(mStream, &ignoreStream, this);
    pa.pa_stream_set_suspended_callback(mStream, &ignoreStream, this);
    pa.pa_stream_set_event_callback(mStream, &ignoreEvent, this);
    // New buffer attributes change the delay, hence the same handler as for a latency update.
    pa.pa_stream_set_buffer_attr_callback(mStream, &latencyUpdateCallback, this);
    // The null device name lets the server choose the output. With the latency flag, the two
    // blocks asked for in tlength are the target for the whole path and not just for the stream's
    // own buffer.
    int const result = pa.pa_stream_connect_playback(mStream, nullptr, &mBufferAttributes,
                                                     pulse::STREAM_ADJUST_LATENCY, nullptr, nullptr);
    if (result < 0)
        failCall("pulseDLL.pa_stream_connect_playback(_outputStream, nullptr, &_bufferAttr, flags, nullptr, nullptr) "
                 "failed: ",
                 result);
}

// Mirrors the registrations in onContextReady: a callback added there has to be cleared here too,
// or it could reach the device during teardown. Requires a stream.
void PulseAudioHostApiIoDevice::clearStreamCallbacks() {
    PulseAudioDynamicLibrary& pa = mLibrary;
    pa.pa_stream_set_state_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_write_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_read_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_underflow_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_overflow_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_started_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_latency_update_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_moved_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_suspended_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_event_callback(mStream, nullptr, nullptr);
    pa.pa_stream_set_buffer_attr_callback(mStream, nullptr, nullptr);
}

void PulseAudioHostApiIoDevice::streamStateCallback(pulse::Stream* stream, void* userData) {
    auto* device = static_cast<PulseAudioHostApiIoDevice*>(userData);
    int const state = device->mLibrary.pa_stream_get_state(stream);
    if (state == pulse::STREAM_READY)
        device->onStreamReady();
    else if (state == pulse::STREAM_FAILED || state == pulse::STREAM_TERMINATED)
        device->failOpen(base::core::String("Could not initialize pulse audio output stream."));
}

void PulseAudioHostApiIoDevice::onStreamReady() {
    // A ready stream has no timing data yet and a latency query would fail, so open() is kept
    // waiting for this answer.
    dropOperation(mLibrary.pa_stream_update_timing_info(mStream, &timingInfoCallback, this));
}

void PulseAudioHostApiIoDevice::timingInfoCallback(pulse::Stream*, int, void* userData) {
    auto* device = static_cast<PulseAudioHostApiIoDevice*>(userData);
    // Stored before the semaphore is released, because open() copies the latency into the model as
    // soon as it wakes.
    device->updateOutputLatency();
    int32_t expected = MAIN_LOOP_RUNNING;
    // Only an open still in progress becomes ready. A failure that came first keeps its state, and
    // its release is not followed by a second one.
    if (device->mOpenState.compare_exchange_strong(expected, READY, std::memory_order_acq_rel))
        device->mCompletion.release(1);
}

void PulseAudioHostApiIoDevice::latencyUpdateCallback(pulse::Stream*, void* userData) {
    static_cast<PulseAudioHostApiIoDevice*>(userData)->updateOutputLatency();
}

void PulseAudioHostApiIoDevice::updateOutputLatency() {
    pulse::Microseconds latency = 0;
    int negative = 0;
    // When the query fails, the last known latency stays in place.
    if (mStream && mLibrary.pa_stream_get_latency(mStream, &latency, &negative) >= 0)
        mOutputLatency.store(latencyInFrames(mSampleRate, latency), std::memory_order_relaxed);
}

void PulseAudioHostApiIoDevice::failOpen(base::core::String const& message) {
    // Reading the old state and setting the new one is a single step. A context failing during
    // open finds MAIN_LOOP_RUNNING, stores its message and wakes open(); the stream failure that
    // follows finds FAILED and does neither. A failure during playback finds READY, so it stores
    // the message without waking anyone.
    int32_t const previous = mOpenState.exchange(FAILED, std::memory_order_acq_rel);
    // The first failure is the cause: a failing context fails its stream right after.
    if (previous != FAILED)
        mErrorMessage = message;
    // Only an open in progress waits for the completion; a later failure must not leave a count behind
    // that would end the next wait (close's) early.
    if (previous == MAIN_LOOP_RUNNING)
        mCompletion.release(1);
}

void PulseAudioHostApiIoDevice::failCall(char const* call, int error) {
    char const* reason = mLibrary.pa_strerror(error);
    failOpen(base::core::String(base::core::StringBuilder(call) + (reason ? reason : "unknown error")));
}

void PulseAudioHostApiIoDevice::writeCallback(pulse::Stream*, size_t bytes, void* userData) {
    static_cast<PulseAudioHostApiIoDevice*>(userData)->onWriteRequested(bytes);
}

// PulseAudio thread, real-time path: no allocation unless a library call fails.
void PulseAudioHostApiIoDevice::onWriteRequested(size_t bytes) {
    if (!mStream || !mSpareBlock)
        return;
    size_t const expectBytes = size_t(mBlockSize) * BYTES_PER_FRAME;
    // With blocks of 512 frames, a request for 10000 bytes runs two blocks of 4096 and leaves 1808
    // bytes for a later request. After a failure no further block is rendered.
    while (bytes >= expectBytes && mOpenState.load(std::memory_order_relaxed) != FAILED) {
        void* outputData = nullptr;
        size_t outputBytes = expectBytes;
        // outputBytes goes in as the size wanted and comes back as the size lent, which may be
        // smaller.
        int result = mLibrary.pa_stream_begin_write(mStream, &outputData, &outputBytes);
        if (result < 0) {
            failCall("pulseDLL.pa_stream_begin_write(_outputStream, &outputData, &outputBytes) failed: ", result);
            return;
        }
        // A short loan is rendered aside: the engine writes whole blocks, the server's buffer ends early.
        bool const whole = outputData && outputBytes >= expectBytes;
        float* block = whole ? static_cast<float*>(outputData) : mSpareBlock;
        // The engine may push nothing (none attached, stopped, or channels left out): silence, not
        // whatever the buffer held.
        std::memset(block, 0, expectBytes);

        int64_t const now = realtimeClockNanos();
        int64_t stamp = now;
        if (mResetTiming)
            mResetTiming = false;
        else
            stamp = smoothHostTime(mPredictedBlockTime, now);
        // The time one block further on, which is handed to the engine and is also the prediction
        // the next stamp is smoothed against. At 48000 Hz, 512 frames add 10666666 ns; multiplying
        // before dividing keeps that precision.
        mPredictedBlockTime = stamp + int64_t(mBlockSize) * NANOS_PER_SECOND / mSampleRate;

        // pushOutput accepts samples only between this assignment and the reset after the engine
        // call.
        mOutputSamples = block;
        {
            base::core::SpinLockGuard guard(mEngineLock);
            // Without an engine the zeroed block is still written, so the stream keeps being fed.
            if (mEngine) {
                // Nothing may unwind through the library; a failed block is reported and written as it is.
                try {
                    mEngine->process(unsigned(mBlockSize), mPredictedBlockTime);
                } catch (base::core::Exception const& e) {
                    base::core::getError()->writeLine(e.getMessage());
                } catch (std::exception const& e) {
                    base::core::getError()->writeLine(e.what());
                }
            }
        }
        mOutputSamples = nullptr;

        if (whole) {
            // The samples already lie in the lent memory, so this hands them over in place.
            result = mLibrary.pa_stream_write(mStream, outputData, expectBytes, nullptr, 0, pulse::SEEK_RELATIVE);
        } else {
            // The loaned part first (it must be written or the next write is refused), then the rest, which
            // the library copies.
            size_t const loaned = outputData ? std::min(outputBytes, expectBytes) : 0;
            result = 0;
            // If 3000 of 4096 bytes were lent, 3000 are copied into the loan and the remaining
            // 1096 follow from the spare block. With no loan at all, the spare block goes out
            // whole in the second write.
            if (loaned > 0) {
                std::memcpy(outputData, mSpareBlock, loaned);
                result = mLibrary.pa_stream_write(mStream, outputData, loaned, nullptr, 0, pulse::SEEK_RELATIVE);
            }
            if (result >= 0)
                result = mLibrary.pa_stream_write(mStream, reinterpret_cast<char*>(mSpareBlock) + loaned,
                                                  expectBytes - loaned, nullptr, 0, pulse::SEEK_RELATIVE);
        }
        if (result < 0) {
            failCall("pulseDLL.pa_stream_write(_outputStream, _outputSamples, expectBytes, nullptr, 0, "
                     "PA_SEEK_RELATIVE) failed: ",
                     result);
            return;
        }
        // Cannot wrap below zero, since the loop condition guarantees at least one block.
        bytes -= expectBytes;
    }
}

void PulseAudioHostApiIoDevice::pushOutput(engine::AudioBuffer const* source, int const* channels, int channelCount,
                                           unsigned int frames, unsigned int offset) {
    float* const block = mOutputSamples;
    // A null block means the call comes from outside a write request. Past this check the offset
    // is below the block size, so the subtraction that follows leaves at least one frame.
    if (!block || !source || !channels || channelCount <= 0 || offset >= unsigned(mBlockSize))
        return;
    // In a block of 512 frames, 64 frames at offset 500 are cut to 12.
    frames = std::min(frames, unsigned(mBlockSize) - offset);
    float* const destination = block + size_t(offset) * CHANNEL_COUNT;
    uint32_t const sourceChannels = source->getChannels();
    uint32_t const count = std::min(uint32_t(channelCount), sourceChannels);
    // The buffer's own conversion is used only when the list covers all of its channels and each
    // entry names output 0 or 1; one stray entry sends the whole call to the loop below.
    bool direct = sourceChannels <= CHANNEL_COUNT && count == sourceChannels;
    for (uint32_t j = 0; j < count && direct; ++j)
        direct = channels[j] >= 0 && channels[j] < CHANNEL_COUNT;
    if (direct) {
        source->toInterleavedFloat32Data(destination, frames, CHANNEL_COUNT, channels, false);
        return;
    }
    // A buffer wider than the list, or a list naming outputs this device lacks: the outputs it has.
    float const* samples = source->data();
    // Used as the distance between frames: sample k of buffer channel j is read at k * stride + j.
    uint32_t const stride = uint32_t(source->state);
    // With the list {1, 5}, buffer channel 0 goes to output 1 and channel 1 is dropped. Output 0
    // keeps what the block already held, which is silence unless an earlier push filled it.
    for (uint32_t j = 0; j < count; ++j) {
        int const channel = channels[j];
        if (channel < 0 || channel >= CHANNEL_COUNT)
            continue;
        // Assigns instead of adding, so a later push to the same output and frames replaces the
        // earlier samples.
        for (unsigned int k = 0; k < frames; ++k)
            destination[size_t(k) * CHANNEL_COUNT + size_t(channel)] = samples[size_t(k) * stride + j];
    }
}

} // namespace mvr::preferences

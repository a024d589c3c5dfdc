/*
 * Moves audio between the engine and one sound card, a period at a time, on a thread of its own.
 * open() finds the card, configures capture and then playback and settles one period size for
 * both. startProcessing() starts the thread, whose loop waits for or transfers a period, runs the
 * engine through processPeriod() and hands the period back to ALSA. pullInput() and pushOutput()
 * convert samples directly in the mapped ring or in a conversion buffer. The engine pointer is
 * shared under a spin lock, and the thread is joined before a stream is closed.
 */
#include "src/main/model-cpp/preferences/alsa/AlsaIoDevice.h"

#include "base/core/Mutex.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/preferences/alsa/AlsaAudioHostApi.h"
#include "src/main/model-cpp/preferences/alsa/AlsaSampleConversion.h"
#include "src/main/model-cpp/preferences/alsa/AlsaThread.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/HostTimeSmoothing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <exception>
#include <limits>
#include <pthread.h>

namespace mvr::preferences {

namespace {

using base::core::IOException;
using base::core::String;

// The rates tried, in this order, when the model leaves the rate to the device.
constexpr unsigned int CANDIDATE_RATES[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};
// In order of preference: the first one the device accepts is taken, so memory mapping comes
// before read and write calls.
constexpr snd_pcm_access_t ACCESSES[] = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED,
                                         SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_RW_NONINTERLEAVED};
// snd_pcm_nonblock's abort mode: a memory-mapped stream's calls return instead of blocking on close.
constexpr int NONBLOCK_ABORT = 2;

IOException ioError(std::string const& message) {
    return IOException(String(message));
}

void printOut(std::string const& line) {
    base::core::getOut()->writeLine(String(line));
}

void printError(std::string const& line) {
    base::core::getError()->writeLine(String(line));
}

// "   `-> " item value: a line of a stream's configuration.
std::string progress(char const* item, unsigned long value) {
    return std::string("   `-> ") + item + std::to_string(value);
}

// A selected rate the device can set: finite and within snd_pcm_hw_params_set_rate's range; anything
// else lets the device choose.
double usableRate(double rate) {
    // 0 is the mark for "no rate chosen" that configurePcm() tests. NaN and infinity are caught
    // first, because converting them to an integer later would be undefined.
    if (!std::isfinite(rate) || rate < 1.0 || rate > double(std::numeric_limits<unsigned int>::max()))
        return 0.0;
    return rate;
}

int32_t clampedToInt32(snd_pcm_uframes_t frames) {
    return frames > snd_pcm_uframes_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                           : int32_t(frames);
}

// Has to exist although it does nothing: the default action of SIGALRM ends the process, and an
// ignored signal would not interrupt a blocking call.
void onAlarm(int) {}

// An empty SIGALRM handler, so that the signal only makes a blocking ALSA call of the thread return.
void installAlarmHandler() {
    struct sigaction action {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocked system call returns with EINTR instead of being resumed by the
    // kernel. The handler applies to the whole process, not just to the calling thread.
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, nullptr);
}

} // namespace

// Takes over the model's settings without opening anything. A block size of 0 or less falls back
// to DEFAULT_PERIOD_SIZE, and negative channel counts become 0, which means the direction is
// unused.
AlsaIoDevice::AlsaIoDevice(AudioIoDevice* modelDevice, base::core::SmartPtr<AlsaLibrary> library)
    : mModelDevice(modelDevice), mLibrary(library ? library : AlsaLibrary::getSystemLibrary()),
      mIdentifier(modelDevice->getIdentifier()), mFriendlyName(modelDevice->getName()),
      mSampleRate(usableRate(modelDevice->getSelectedSampleRate())),
      mPeriodSize(modelDevice->getSelectedBlockSize() > 0 ? snd_pcm_uframes_t(modelDevice->getSelectedBlockSize())
                                                          : snd_pcm_uframes_t(DEFAULT_PERIOD_SIZE)),
      mApproximateTiming(modelDevice->getOverrideDriverTiming()) {
    mCapture.direction = SND_PCM_STREAM_CAPTURE;
    mPlayback.direction = SND_PCM_STREAM_PLAYBACK;
    mCapture.channels = std::max(0, int(modelDevice->getInputCount()));
    mPlayback.channels = std::max(0, int(modelDevice->getOutputCount()));
    // Two periods per ring, one being played or recorded while the other is worked on: a period of
    // 256 asks for 512 frames.
    mCapture.bufferSize = mPlayback.bufferSize = 2 * mPeriodSize;
    for (Stream* stream : {&mCapture, &mPlayback}) {
        // Allocated once for the life of the object and refilled at every open; the destructor
        // frees them.
        snd_pcm_hw_params_malloc(&stream->hwParams);
        snd_pcm_sw_params_malloc(&stream->swParams);
    }
}

AlsaIoDevice::~AlsaIoDevice() {
    // The thread uses the streams, their buffers and the library, so it has to be gone before any
    // of them is released.
    stopThread();
    closeStream(mCapture);
    closeStream(mPlayback);
    for (Stream* stream : {&mCapture, &mPlayback}) {
        stream->buffer.clear();
        stream->buffer.shrink_to_fit();
    }
    printError("Alsa Io Device destroyed");
    for (Stream* stream : {&mCapture, &mPlayback}) {
        if (stream->hwParams)
            snd_pcm_hw_params_free(stream->hwParams);
        if (stream->swParams)
            snd_pcm_sw_params_free(stream->swParams);
    }
}

// Configures the wanted directions and then reads back what the device really chose. Capture goes
// first: if no rate was selected, it picks one and stores it in mSampleRate, and playback then has
// to accept the same rate. A throw leaves streams that are already open in their Stream, where
// close(), the destructor or the next open() closes them.
void AlsaIoDevice::open() {
    std::string const identifier = mIdentifier.getStdString();
    std::string const hardwareName = AlsaAudioHostApi::findAlsaHardwareName(*mLibrary, identifier);
    if (hardwareName.empty())
        throw ioError("Could not find hardware device for: " + identifier);

    if (mCapture.channels > 0) {
        printOut(" -- Configuring input PCM");
        configurePcm(mCapture, hardwareName);
    } else {
        printOut(" -- No input PCM");
        closeStream(mCapture);
        // At this point neither direction has a channel, so there would be nothing to run.
        if (mPlayback.channels == 0)
            throw ioError("Device has no output and no input configured.");
    }
    if (mPlayback.channels > 0) {
        printOut(" -- Configuring output PCM");
        configurePcm(mPlayback, hardwareName);
    } else {
        printOut(" -- No output PCM");
        closeStream(mPlayback);
    }

    snd_pcm_uframes_t capturePeriod = 0;
    snd_pcm_uframes_t playbackPeriod = 0;
    for (Stream* stream : {&mCapture, &mPlayback}) {
        if (!stream->pcm)
            continue;
        snd_pcm_uframes_t& period = stream == &mCapture ? capturePeriod : playbackPeriod;
        int const error = mLibrary->getParams(stream->pcm, &stream->bufferSize, &period);
        if (error < 0)
            throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_get_params: ", error));
        // Replaces the requested size with the real one. With both streams open the later value
        // stands, which is why the two have to be equal: one engine call serves both directions.
        mPeriodSize = period;
    }
    if (mCapture.pcm && mPlayback.pcm && capturePeriod != playbackPeriod)
        throw ioError("Different values for period_size in input and output: " + std::to_string(capturePeriod) +
                      " != " + std::to_string(playbackPeriod));
    printOut(" -> current period size: " + std::to_string(mPeriodSize) +
             "\n -> current input buffer size: " + std::to_string(mCapture.bufferSize) +
             "\n -> current output buffer size: " + std::to_string(mPlayback.bufferSize));

    for (Stream* stream : {&mCapture, &mPlayback}) {
        // The physical width counts padding: a 24-bit sample stored in 32 bits takes 4 bytes, a
        // packed one 3.
        stream->bytesPerSample = snd_pcm_format_physical_width(stream->format) / 8;
        stream->needsStart.store(true, std::memory_order_relaxed);
    }
    // Each direction is reported with a latency of one period.
    mInputLatency = mOutputLatency = clampedToInt32(mPeriodSize);
    mModelDevice->setActiveInputLatency(mInputLatency);
    mModelDevice->setActiveOutputLatency(mOutputLatency);

    // Needs the final mPeriodSize and bytesPerSample, so it cannot move further up.
    allocateConversionBuffer(mCapture);
    allocateConversionBuffer(mPlayback);
    printOut("open device succeed");
}

// Opens one direction and narrows its parameter space step by step. Each set call restricts what
// later tests can accept, so the order of rate, channels, access, format and sizes decides which
// combination is found. Hardware parameters have to be installed before the software parameters
// are read and set.
void AlsaIoDevice::configurePcm(Stream& stream, std::string const& hardwareName) {
    closeStream(stream);
    snd_pcm_t* pcm = nullptr;
    int error = mLibrary->pcmOpen(&pcm, hardwareName.c_str(), stream.direction, 0);
    if (error < 0)
        throw ioError(AlsaLibrary::stepMessage("snd_pcm_open(\"" + hardwareName + "\")", error));
    // Stored before the first step that can throw, so that closeStream() can still find the
    // handle.
    stream.pcm = pcm;
    snd_pcm_hw_params_t* hw = stream.hwParams;

    // The message names the wrong call; it is the text users and support know.
    error = mLibrary->hwParamsAny(pcm, hw);
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_current: ", error));

    if (mSampleRate != 0.0) {
        printOut(progress("sample rate: ", (unsigned long)(mSampleRate)));
        // A fraction is cut off, and direction 0 demands exactly the resulting rate; a device
        // without it makes the open fail.
        error = mLibrary->hwParamsSetRate(pcm, hw, (unsigned int)(mSampleRate), 0);
        if (error < 0)
            throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_set_rate: ", error));
    } else {
        for (unsigned int rate : CANDIDATE_RATES) {
            error = mLibrary->hwParamsSetRate(pcm, hw, rate, 0);
            if (error >= 0) {
                // Stays set after this open, so the other direction and later opens treat it as a
                // selected rate.
                mSampleRate = rate;
                break;
            }
        }
        // Reports the error of the last candidate, as every one before it was refused too.
        if (mSampleRate == 0.0)
            throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_set_rate: ", error));
        printOut(progress("sample rate: ", (unsigned long)(mSampleRate)));
    }

    printOut(progress("channel count: ", (unsigned long)(stream.channels)));
    error = mLibrary->hwParamsSetChannels(pcm, hw, unsigned(stream.channels));
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_set_channels: ", error));

    snd_pcm_access_t const* access = std::find_if(std::begin(ACCESSES), std::end(ACCESSES), [&](snd_pcm_access_t a) {
        return mLibrary->hwParamsTestAccess(pcm, hw, a) == 0;
    });
    if (access == std::end(ACCESSES))
        throw ioError("No supported access");
    stream.access = *access;
    printOut(std::string("   `-> chosen pcm access: ") + snd_pcm_access_name(stream.access));
    error = mLibrary->hwParamsSetAccess(pcm, hw, stream.access);
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_set_access_mode: ", error));
    if (stream.isMemoryMapped())
        mLibrary->nonblock(pcm, NONBLOCK_ABORT);

    // The order of FORMATS is the order of preference. The test runs against the space already
    // narrowed by rate, channels and access.
    snd_pcm_format_t const* format =
        std::find_if(std::begin(AlsaSampleConversion::FORMATS), std::end(AlsaSampleConversion::FORMATS),
                     [&](snd_pcm_format_t f) { return mLibrary->hwParamsTestFormat(pcm, hw, f) == 0; });
    if (format == std::end(AlsaSampleConversion::FORMATS))
        throw ioError("No supported format");
    stream.format = *format;
    printError(std::string("   `-> chosen pcm format: ") + snd_pcm_format_name(stream.format) + " (" +
               snd_pcm_format_description(stream.format) + ")");
    error = mLibrary->hwParamsSetFormat(pcm, hw, stream.format);
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params_set_format: ", error));

    // Requests only: what the device settles on is read back once the parameters are installed.
    snd_pcm_uframes_t periodSize = mPeriodSize;
    int direction = 0;
    printError(progress("chosen period size: ", periodSize));
    mLibrary->hwParamsSetPeriodSizeNear(pcm, hw, &periodSize, &direction);
    unsigned int periods = stream.periods;
    direction = 1;
    printError(progress("chosen periods count: ", periods));
    mLibrary->hwParamsSetPeriodsNear(pcm, hw, &periods, &direction);
    snd_pcm_uframes_t bufferSize = stream.bufferSize;
    printError(progress("chosen buffer size: ", bufferSize));
    mLibrary->hwParamsSetBufferSizeNear(pcm, hw, &bufferSize);

    error = mLibrary->hwParams(pcm, hw);
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_hw_params: ", error));
    printError("====== DUMP HW_PARAMS ======");
    mLibrary->dumpHwParams(hw);
    printError("============================");

    // The local period size becomes the real one here, which the wake-up limit below needs; the
    // size asked for may differ.
    error = mLibrary->getParams(pcm, &stream.bufferSize, &periodSize);
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_get_params: ", error));

    snd_pcm_sw_params_t* sw = stream.swParams;
    error = mLibrary->swParamsCurrent(pcm, sw);
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_sw_params_current: ", error));
    // A refused software setting is printed and the open goes on; only reading and installing the
    // whole set can fail it.
    auto report = [](char const* step, int result) {
        if (result < 0)
            printError(AlsaLibrary::stepMessage(step, result));
        return result >= 0;
    };
    // One queued frame is enough for a write to start the stream.
    report("sw_params_set_start_threshold", mLibrary->swParamsSetStartThreshold(pcm, sw, 1));
    // A threshold beyond any fill level keeps ALSA from stopping the stream on an underrun, so a
    // late period does not stop playback by itself.
    report("sw_params_set_stop_threshold",
           mLibrary->swParamsSetStopThreshold(pcm, sw, std::numeric_limits<snd_pcm_uframes_t>::max()));
    report("sw_params_set_silence_threshold", mLibrary->swParamsSetSilenceThreshold(pcm, sw, 0));
    // Makes snd_pcm_wait return only when a whole period can be moved, and not after every few
    // frames.
    report("sw_params_set_avail_min", mLibrary->swParamsSetAvailMin(pcm, sw, periodSize));
    // Only playback stamps are read, in currentPeriodTime(). If the device cannot provide them,
    // timing follows the clock instead.
    if (stream.direction == SND_PCM_STREAM_PLAYBACK) {
        if (!report("sw_params_set_tstamp_mode", mLibrary->swParamsSetTstampMode(pcm, sw, SND_PCM_TSTAMP_ENABLE)))
            mApproximateTiming.store(true, std::memory_order_relaxed);
        report("sw_params_set_tstamp_type",
               mLibrary->swParamsSetTstampType(pcm, sw, SND_PCM_TSTAMP_TYPE_GETTIMEOFDAY));
    }
    printError("====== DUMP SW_PARAMS ======");
    mLibrary->dumpSwParams(sw);
    printError("============================");
    error = mLibrary->swParams(pcm, sw);
    if (error < 0)
        throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_sw_params: ", error));
}

// Prepares the memory for read and write calls. It describes the buffer with the same channel
// areas that ALSA uses for a mapped ring, so pullInput() and pushOutput() need only one conversion
// path. A closed or mapped stream ends up with everything empty.
void AlsaIoDevice::allocateConversionBuffer(Stream& stream) {
    stream.buffer.clear();
    stream.channelPointers.clear();
    stream.transferPointers.clear();
    stream.bufferAreas.clear();
    if (!stream.pcm || stream.isMemoryMapped())
        return;
    size_t const channels = size_t(stream.channels);
    size_t const bytes = size_t(stream.bytesPerSample);
    size_t const samples = mPeriodSize * channels;
    stream.buffer.resize(samples * bytes);
    snd_pcm_format_set_silence(stream.format, stream.buffer.data(), unsigned(samples));
    bool const interleaved = stream.access == SND_PCM_ACCESS_RW_INTERLEAVED;
    for (size_t k = 0; k < channels; ++k) {
        snd_pcm_channel_area_t area{};
        if (interleaved) {
            // Offsets and steps are in bits. With 2 channels of 4 bytes, channel 1 starts at bit
            // 32 and each frame is 64 bits further on.
            area.addr = stream.buffer.data();
            area.first = unsigned(k * bytes * 8);
            area.step = unsigned(channels * bytes * 8);
        } else {
            // Each channel has its own block: with a period of 256 and 4 bytes, channel 1 starts
            // at byte 1024 and steps by 32 bits.
            area.addr = stream.buffer.data() + k * mPeriodSize * bytes;
            area.first = 0;
            area.step = unsigned(bytes * 8);
            stream.channelPointers.push_back(area.addr);
        }
        stream.bufferAreas.push_back(area);
    }
    // Working copy that transferPeriod() moves forward after a partial transfer; allocated here so
    // that the audio thread does not have to.
    stream.transferPointers = stream.channelPointers;
}

// Can be called on a closed stream. The device thread must not be running, as it uses the handle
// without a lock.
void AlsaIoDevice::closeStream(Stream& stream) {
    if (stream.pcm) {
        mLibrary->pcmClose(stream.pcm);
        stream.pcm = nullptr;
    }
    stream.needsStart.store(true, std::memory_order_relaxed);
}

void AlsaIoDevice::startProcessing() {
    mResetTiming.store(true, std::memory_order_relaxed);
    // Installed here as well as by the thread: a recovery's signal must never meet the default action,
    // which ends the process.
    installAlarmHandler();
    // A second start replaces the running thread, so two threads never work on the same streams.
    stopThread();
    mThread = new AlsaThread(this);
    mThread->start();
}

void AlsaIoDevice::setEngine(engine::Engine* engine) {
    // processPeriod() holds this lock for the whole engine call. Once this method returns, the
    // device thread is no longer inside the previous engine, which the caller may then take down.
    base::core::SpinLockGuard guard(mEngineLock);
    mEngine = engine;
}

void AlsaIoDevice::stopProcessing() {
    stopThread();
}

void AlsaIoDevice::close() {
    stopThread();
    closeStream(mCapture);
    closeStream(mPlayback);
}

void AlsaIoDevice::stopThread() {
    if (!mThread)
        return;
    // The flag has to be set before the signal: a thread woken first would see no stop request and
    // go back to a wait that has no time limit.
    mThread->requestStop();
    // A blocking wait or transfer of a stalled stream returns at the signal instead of holding the join.
    pthread_t const handle = mThread->getThreadId().getHandle();
    if (handle != 0)
        pthread_kill(handle, SIGALRM);
    mThread->join();
    // Cleared only after the join, because the device thread itself reads mThread in stopping().
    mThread = nullptr;
}

bool AlsaIoDevice::stopping() const {
    return mThread && mThread->isStopRequested();
}

// Wakes a stuck thread and judges it by the heartbeat, which the loop sets at the start of every
// period. The flag is cleared as it is read, so a second call without a new period in between
// finds false, stops the thread and returns false. A thread that cannot be signalled is given up
// at once.
bool AlsaIoDevice::recoverDueToDeviceNotResponding() {
    printOut("trying to recover pcm device");
    pthread_t const handle = mThread ? mThread->getThreadId().getHandle() : 0;
    int const result = handle != 0 ? pthread_kill(handle, SIGALRM) : ESRCH;
    if (result != 0) {
        printOut(std::string("failed to kill the AlsaPCM thread: ") + std::strerror(result));
        mHeartbeat.store(false, std::memory_order_relaxed);
    } else if (mHeartbeat.exchange(false, std::memory_order_relaxed)) {
        printOut("alarmed the pcm thread, recover chance!");
        return true;
    }
    printOut("failed to recover PCM");
    stopThread();
    return false;
}

void AlsaIoDevice::reportAudioThreadDied() {
    mvr::engine_configuration::EngineConfiguration::audioCallbackThreadDied();
}

// --- device thread ---

void AlsaIoDevice::runPeriodLoop() {
    installAlarmHandler();
    bool const input = mCapture.pcm != nullptr;
    bool const output = mPlayback.pcm != nullptr;
    bool const any = input || output;
    bool const mapped = any && (!input || mCapture.isMemoryMapped()) && (!output || mPlayback.isMemoryMapped());
    bool const readWrite = any && (!input || !mCapture.isMemoryMapped()) && (!output || !mPlayback.isMemoryMapped());
    if (mapped)
        runMemoryMapped();
    else if (readWrite)
        runReadWrite();
    else
        throw ioError("No I/O method selected for ALSA");
}

void AlsaIoDevice::periodLoopFailed() {
    // The streams stop here: a playback ring left running would repeat its last period until close().
    if (mCapture.pcm)
        mLibrary->drop(mCapture.pcm);
    if (mPlayback.pcm)
        mLibrary->drop(mPlayback.pcm);
    // With the heartbeat cleared, a later recovery attempt does not take this thread for a living
    // one.
    mHeartbeat.store(false, std::memory_order_relaxed);
    reportAudioThreadDied();
}

void AlsaIoDevice::runMemoryMapped() {
    bool const input = mCapture.pcm != nullptr;
    bool const output = mPlayback.pcm != nullptr;
    // Queues one silent period so that playback has data when it starts. In a ring of 512 with
    // periods of 256 this leaves 256 frames free, so the first engine period fits at once; its
    // commit fills the ring.
    if (output)
        silencePlaybackPeriod(true);
    while (!stopping()) {
        mHeartbeat.store(true, std::memory_order_relaxed);
        if (input) {
            // waitForPcm() takes one step per call and returns false while no full period is
            // ready, so the stop request is checked between steps.
            while (!waitForPcm(mCapture))
                if (stopping())
                    return;
        }
        if (output) {
            while (!waitForPcm(mPlayback))
                if (stopping())
                    return;
            // The area that pushOutput writes; what no output reaches stays silent.
            silencePlaybackPeriod(false);
        }
        // The engine runs between the waits and the commits: the mapped period belongs to this
        // thread only until it is committed.
        processPeriod();
        if (input)
            commitPeriod(mCapture);
        if (output && !commitPeriod(mPlayback))
            continue;
    }
}

void AlsaIoDevice::runReadWrite() {
    while (!stopping()) {
        mHeartbeat.store(true, std::memory_order_relaxed);
        // With capture open this call blocks until a period has arrived and so sets the pace;
        // without it, the blocking write does.
        readInputPeriod();
        if (mPlayback.pcm)
            snd_pcm_format_set_silence(mPlayback.format, mPlayback.buffer.data(),
                                       unsigned(mPeriodSize * size_t(mPlayback.channels)));
        // The buffer was silenced just before, since it still holds the previous period and
        // pushOutput() writes only the channels it is given.
        processPeriod();
        writeOutputPeriod();
    }
}

void AlsaIoDevice::recoverOrThrow(Stream& stream, int error, char const* step) {
    // A stop in progress makes errors irrelevant, as the stream is about to be closed.
    if (stopping())
        return;
    // snd_pcm_recover deals with an interrupted call, an xrun and a suspend and hands other errors
    // back. A wait broken off by SIGALRM therefore simply leads to another attempt, while a lost
    // device throws.
    int const result = mLibrary->recover(stream.pcm, error, 1);
    if (result < 0)
        throw ioError(AlsaLibrary::stepMessage(step, result));
}

void AlsaIoDevice::startStream(Stream& stream, char const* step) {
    int const error = mLibrary->start(stream.pcm);
    // A stream that runs already (a commit can start it) needs no start.
    if (error < 0 && mLibrary->state(stream.pcm) != SND_PCM_STATE_RUNNING)
        throw ioError(AlsaLibrary::stepMessage(step, error));
}

// One step towards a full period: repair the stream if needed, look at what is available, then
// start or wait. True means that at least mPeriodSize frames can be moved. With a period of 256,
// 300 available frames return true, while 180 lead to a start or a wait and return false.
bool AlsaIoDevice::waitForPcm(Stream& stream) {
    if (!stopping()) {
        snd_pcm_state_t const state = mLibrary->state(stream.pcm);
        if (state == SND_PCM_STATE_XRUN) {
            recoverOrThrow(stream, -EPIPE, "XRUN recovery failed");
            // Recovery leaves the stream prepared but not running, and waiting on it without a
            // start would not end.
            stream.needsStart.store(true, std::memory_order_relaxed);
        } else if (state == SND_PCM_STATE_SUSPENDED) {
            recoverOrThrow(stream, -ESTRPIPE, "SUSPEND recovery failed");
        }
    }
    snd_pcm_sframes_t const available = mLibrary->availUpdate(stream.pcm);
    if (available < 0) {
        recoverOrThrow(stream, int(available), "avail update failed");
        stream.needsStart.store(true, std::memory_order_relaxed);
    } else if (snd_pcm_uframes_t(available) >= mPeriodSize) {
        return true;
    }
    // The exchange lets only the first pass after a reset start the stream; the passes after it
    // wait.
    if (stream.needsStart.exchange(false, std::memory_order_relaxed)) {
        startStream(stream, "start error");
        return false;
    }
    // No time limit: a period, an error or the SIGALRM from stopThread() or the recovery ends the
    // wait.
    int const error = mLibrary->wait(stream.pcm, -1);
    if (error < 0) {
        recoverOrThrow(stream, error, "snd_pcm_wait error");
        stream.needsStart.store(true, std::memory_order_relaxed);
    }
    return false;
}

// With commit the silence is queued and the write position moves on; without it the current period
// is only cleared for the engine to write over, and the position stays. False means that the
// mapping or the commit failed.
bool AlsaIoDevice::silencePlaybackPeriod(bool commit) {
    snd_pcm_uframes_t remaining = mPeriodSize;
    unsigned const channels = unsigned(mPlayback.channels);
    while (remaining > 0) {
        snd_pcm_channel_area_t const* areas = nullptr;
        snd_pcm_uframes_t offset = 0;
        // In: what is wanted; out: what lies in one piece before the end of the ring. At offset
        // 384 of 512, a request for 256 returns 128.
        snd_pcm_uframes_t frames = remaining;
        if (mLibrary->mmapBegin(mPlayback.pcm, &areas, &offset, &frames) < 0 || frames == 0)
            return false;
        snd_pcm_areas_silence(areas, offset, channels, frames, mPlayback.format);
        if (!commit) {
            // The rest of the period continues at the start of the ring.
            if (frames < remaining && mPlayback.bufferSize > 0)
                snd_pcm_areas_silence(areas, 0, channels, std::min(remaining - frames, mPlayback.bufferSize),
                                      mPlayback.format);
            return true;
        }
        // A commit that takes fewer frames than were mapped counts as a failure.
        snd_pcm_sframes_t const committed = mLibrary->mmapCommit(mPlayback.pcm, offset, frames);
        if (committed < 0 || snd_pcm_uframes_t(committed) != frames)
            return false;
        remaining -= frames;
    }
    return true;
}

// Hands the period over without touching the samples: the engine has already read or written them
// in place. A period that wraps takes two rounds, such as 128 frames up to the end of the ring and
// 128 from its start.
bool AlsaIoDevice::commitPeriod(Stream& stream) {
    snd_pcm_uframes_t remaining = mPeriodSize;
    while (remaining > 0) {
        snd_pcm_channel_area_t const* areas = nullptr;
        snd_pcm_uframes_t offset = 0;
        snd_pcm_uframes_t frames = remaining;
        if (mLibrary->mmapBegin(stream.pcm, &areas, &offset, &frames) < 0 || frames == 0)
            return false;
        snd_pcm_sframes_t const committed = mLibrary->mmapCommit(stream.pcm, offset, frames);
        if (committed < 0 || snd_pcm_uframes_t(committed) != frames)
            return false;
        remaining -= frames;
    }
    return true;
}

// Brings the capture stream into a running state and then reads one period into the conversion
// buffer. Failures to prepare or start are only printed, because the transfer that follows meets
// the same trouble and can recover or throw.
void AlsaIoDevice::readInputPeriod() {
    if (!mCapture.pcm)
        return;
    snd_pcm_state_t const state = mLibrary->state(mCapture.pcm);
    switch (state) {
    case SND_PCM_STATE_RUNNING:
        break;
    case SND_PCM_STATE_SETUP:
    case SND_PCM_STATE_PREPARED: {
        int error = 0;
        if (state == SND_PCM_STATE_SETUP && (error = mLibrary->prepare(mCapture.pcm)) < 0)
            printError(AlsaLibrary::stepMessage("snd_pcm_prepare", error));
        if ((error = mLibrary->start(mCapture.pcm)) < 0)
            printError(AlsaLibrary::stepMessage("snd_pcm_start", error));
        break;
    }
    case SND_PCM_STATE_XRUN:
        if (!stopping()) {
            // Recovery leaves the stream prepared; the read that follows starts it again.
            int const error = mLibrary->recover(mCapture.pcm, -EPIPE, 1);
            if (error < 0)
                throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_read: ", error));
        }
        break;
    default:
        printError(std::string("alsa input: unexpected state: ") + snd_pcm_state_name(state));
        break;
    }
    transferPeriod(mCapture);
}

void AlsaIoDevice::writeOutputPeriod() {
    if (!mPlayback.pcm)
        return;
    snd_pcm_state_t const state = mLibrary->state(mPlayback.pcm);
    switch (state) {
    case SND_PCM_STATE_RUNNING:
        break;
    case SND_PCM_STATE_SETUP:
    case SND_PCM_STATE_PREPARED: {
        int error = 0;
        if (state == SND_PCM_STATE_SETUP && (error = mLibrary->prepare(mPlayback.pcm)) < 0)
            printError(AlsaLibrary::stepMessage("snd_pcm_prepare", error));
        if ((error = mLibrary->start(mPlayback.pcm)) < 0)
            printError(AlsaLibrary::stepMessage("snd_pcm_start", error));
        // One period ahead, so that the transfer below does not meet an empty ring.
        if (mPlayback.access == SND_PCM_ACCESS_RW_INTERLEAVED)
            mLibrary->writeInterleaved(mPlayback.pcm, mPlayback.buffer.data(), mPeriodSize);
        else
            mLibrary->writeNonInterleaved(mPlayback.pcm, mPlayback.channelPointers.data(), mPeriodSize);
        break;
    }
    case SND_PCM_STATE_XRUN:
        if (!stopping()) {
            int const error = mLibrary->recover(mPlayback.pcm, -EPIPE, 1);
            if (error < 0)
                throw ioError(AlsaLibrary::errorMessage("ALSA: snd_pcm_write: ", error));
        }
        break;
    default:
        printError(std::string("alsa output: unexpected state: ") + snd_pcm_state_name(state));
        break;
    }
    transferPeriod(mPlayback);
}

// Repeats the call until the whole period is moved, as ALSA may take or deliver only part of it. A
// stop request ends the loop early and leaves the period incomplete.
void AlsaIoDevice::transferPeriod(Stream& stream) {
    bool const capture = stream.direction == SND_PCM_STREAM_CAPTURE;
    bool const interleaved = stream.access == SND_PCM_ACCESS_RW_INTERLEAVED;
    size_t const frameBytes = size_t(stream.channels) * size_t(stream.bytesPerSample);
    snd_pcm_uframes_t done = 0;
    while (done < mPeriodSize && !stopping()) {
        snd_pcm_uframes_t const left = mPeriodSize - done;
        snd_pcm_sframes_t result;
        if (interleaved) {
            // After 100 of 256 frames, with 2 channels of 4 bytes, the next call starts at byte
            // 800 and asks for 156 frames.
            uint8_t* at = stream.buffer.data() + done * frameBytes;
            result = capture ? mLibrary->readInterleaved(stream.pcm, at, left)
                             : mLibrary->writeInterleaved(stream.pcm, at, left);
        } else {
            // Here each channel moves by its own bytes only: 100 frames of 4 bytes are 400. The
            // base pointers stay unchanged for the next period.
            for (size_t k = 0; k < stream.channelPointers.size(); ++k)
                stream.transferPointers[k] =
                    static_cast<uint8_t*>(stream.channelPointers[k]) + done * size_t(stream.bytesPerSample);
            result = capture ? mLibrary->readNonInterleaved(stream.pcm, stream.transferPointers.data(), left)
                             : mLibrary->writeNonInterleaved(stream.pcm, stream.transferPointers.data(), left);
        }
        if (result > 0) {
            done += snd_pcm_uframes_t(result);
        } else if (!stopping()) {
            // After a successful recovery the loop goes on with the frames still left, without
            // starting the period again.
            int const error = mLibrary->recover(stream.pcm, int(result), 1);
            if (error < 0)
                throw ioError(AlsaLibrary::errorMessage(capture ? "ALSA: snd_pcm_read: " : "ALSA: snd_pcm_write: ",
                                                        error));
        }
    }
}

void AlsaIoDevice::processPeriod() {
    // Taken before the lock, so that waiting for setEngine() does not shift the time.
    int64_t const time = currentPeriodTime();
    {
        base::core::SpinLockGuard guard(mEngineLock);
        if (mEngine) {
            // A failing engine period is reported and the next one runs, as on every device.
            try {
                mEngine->process(unsigned(mPeriodSize), time);
            } catch (base::core::Exception const& e) {
                base::core::getError()->writeLine(e.getMessage());
            } catch (std::exception const& e) {
                base::core::getError()->writeLine(e.what());
            }
        }
    }
    // Errors that pullInput() or pushOutput() met during the engine call are thrown only here,
    // outside the handlers above, which would print them and carry on. The mark is cleared first,
    // so that a later run does not fail on an old error.
    if (mTransferFailure) {
        char const* failure = mTransferFailure;
        mTransferFailure = nullptr;
        throw ioError(AlsaLibrary::errorMessage(failure, mTransferError));
    }
}

// Gives the time in nanoseconds at which this period is heard. Without a playback stream, or once
// stamps have failed, the time is predicted from the clock.
int64_t AlsaIoDevice::currentPeriodTime() {
    if (!mApproximateTiming.load(std::memory_order_relaxed) && mPlayback.pcm) {
        snd_pcm_uframes_t available = 0;
        snd_htimestamp_t stamp{};
        snd_pcm_sframes_t delay = 0;
        if (mLibrary->htimestamp(mPlayback.pcm, &available, &stamp) >= 0 &&
            mLibrary->delay(mPlayback.pcm, &delay) >= 0) {
            int64_t const rate = std::max<int64_t>(1, int64_t(mSampleRate));
            // The delay counts the frames queued ahead of the next one written: 480 frames at
            // 48000 are 10000000 ns, or 10 ms.
            int64_t const latency = int64_t(delay) * NANOS_PER_SECOND / rate;
            // A stream that has not run yet has no time stamp: the clock stands in for this period.
            if (stamp.tv_sec == 0 && stamp.tv_nsec == 0)
                return realtimeClockNanos() + latency;
            return int64_t(stamp.tv_sec) * NANOS_PER_SECOND + stamp.tv_nsec + latency;
        }
        printError("ALSA: snd_pcm_htimestamp() or snd_pcm_delay() failed, which is critical for timing accuracy. "
                   "Fallback to approximate timing.");
        // Never cleared in these methods, so the failure is printed once and not at every period.
        mApproximateTiming.store(true, std::memory_order_relaxed);
    }
    return nextApproximatePeriodTime(realtimeClockNanos());
}

int64_t AlsaIoDevice::nextApproximatePeriodTime(int64_t now) {
    int64_t const rate = std::max<int64_t>(1, int64_t(mSampleRate));
    bool const reset = mResetTiming.exchange(false, std::memory_order_relaxed);
    // The first period after a start begins at the clock, not at a prediction of an earlier run.
    if (reset)
        mPredictedPeriodTime = now;
    // With a period of 256 at 48000, one period lasts 5333333 ns. After a reset at time T this
    // returns T + 5333333, and the prediction for the next call is also T + 5333333, to which that
    // call adds the latency again.
    int64_t const periodTime = mPredictedPeriodTime + int64_t(mOutputLatency) * NANOS_PER_SECOND / rate;
    // Later periods go through smoothHostTime() with the prediction and the clock, so the jitter
    // of the thread's wake-ups does not pass straight into the result.
    int64_t const followed = reset ? now : smoothHostTime(mPredictedPeriodTime, now);
    mPredictedPeriodTime = followed + int64_t(mPeriodSize) * NANOS_PER_SECOND / rate;
    return periodTime;
}

// Gives the areas, the first frame of the current period and the length after which positions
// wrap. For a mapped stream it maps without committing, so repeated calls in one period see the
// same place. False means that nothing can be moved now.
bool AlsaIoDevice::periodAreas(Stream& stream, unsigned int frames, snd_pcm_channel_area_t const** areas,
                               snd_pcm_uframes_t* position, snd_pcm_uframes_t* ringSize) {
    if (!stream.isMemoryMapped()) {
        if (stream.bufferAreas.empty())
            return false;
        *areas = stream.bufferAreas.data();
        *position = 0;
        *ringSize = mPeriodSize;
        return true;
    }
    snd_pcm_uframes_t offset = 0;
    snd_pcm_uframes_t mapped = frames;
    // The mapped count is not used: callers wrap with the ring size and so also reach the part of
    // the period at the start of the ring.
    int const error = mLibrary->mmapBegin(stream.pcm, areas, &offset, &mapped);
    if (error < 0) {
        if (!stopping()) {
            int const result = mLibrary->recover(stream.pcm, error, 1);
            // Only the first failure is kept for processPeriod(). After a successful recovery
            // nothing is recorded, and just this transfer is skipped.
            if (result < 0 && !mTransferFailure) {
                mTransferFailure = "ALSA: snd_pcm_mmap_begin: ";
                mTransferError = result;
            }
        }
        return false;
    }
    // Callers take positions modulo this size, so 0 must not get through.
    if (stream.bufferSize == 0)
        return false;
    *position = offset;
    *ringSize = stream.bufferSize;
    return true;
}

// Fills buffer channel j from device channel channels[j], for frames starting at offset within the
// period. Without a capture stream, or when mapping fails, the buffer is filled with silence.
void AlsaIoDevice::pullInput(engine::AudioBuffer* destination, int const* channels, int channelCount,
                             unsigned int frames, unsigned int offset) {
    if (!destination)
        return;
    // Never past the period or the buffer, whatever the caller asks.
    unsigned int const period = unsigned(mPeriodSize);
    // With a period of 256 and an offset of 192, a request for 128 frames is cut to 64; an offset
    // at or past the period gives 0. The test before the subtraction keeps the unsigned result
    // from wrapping.
    frames = std::min({frames, destination->getFrames(), offset < period ? period - offset : 0u});
    if (frames == 0)
        return;
    unsigned int const width = destination->getChannels();
    unsigned int const listed = channelCount > 0 && channels ? std::min(unsigned(channelCount), width) : 0u;
    snd_pcm_channel_area_t const* areas = nullptr;
    snd_pcm_uframes_t position = 0;
    snd_pcm_uframes_t ring = 0;
    bool const mapped = mCapture.pcm && periodAreas(mCapture, offset + frames, &areas, &position, &ring);
    float* data = destination->data();
    for (unsigned int j = 0; j < width; ++j) {
        // Buffer channels beyond the list count as -1, the same as a channel that is deliberately
        // not connected.
        int const channel = j < listed ? channels[j] : -1;
        if (mapped && channel >= 0 && channel < mCapture.channels) {
            // Wraps into the ring: position 384 plus offset 192 in a ring of 512 starts at frame
            // 64.
            AlsaSampleConversion::fromDevice(mCapture.format, areas[channel], (position + offset) % ring, ring,
                                             data + j, width, frames);
        } else {
            // A buffer channel that no device input feeds reads as silence, not as what it held.
            for (unsigned int i = 0; i < frames; ++i)
                data[size_t(i) * width + j] = 0.0f;
        }
    }
    destination->afterWrite(false);
}

// Writes buffer channel j to device channel channels[j]. Device channels that no entry names are
// not touched and keep the silence that the loop wrote before the engine ran.
void AlsaIoDevice::pushOutput(engine::AudioBuffer const* source, int const* channels, int channelCount,
                              unsigned int frames, unsigned int offset) {
    if (!source || !channels || channelCount <= 0 || !mPlayback.pcm)
        return;
    unsigned int const period = unsigned(mPeriodSize);
    frames = std::min({frames, source->getFrames(), offset < period ? period - offset : 0u});
    if (frames == 0)
        return;
    // Entries beyond the source's own channels are ignored, as data + j would point into the next
    // frame.
    unsigned int const listed = std::min(unsigned(channelCount), source->getChannels());
    snd_pcm_channel_area_t const* areas = nullptr;
    snd_pcm_uframes_t position = 0;
    snd_pcm_uframes_t ring = 0;
    if (!periodAreas(mPlayback, offset + frames, &areas, &position, &ring))
        return;
    // A compressed source has stride 0: its constant for every frame.
    size_t const stride = size_t(source->state);
    float const* data = source->data();
    for (unsigned int j = 0; j < listed; ++j) {
        int const channel = channels[j];
        // An entry outside the opened channels is skipped, since areas has no element for it.
        if (channel < 0 || channel >= mPlayback.channels)
            continue;
        AlsaSampleConversion::toDevice(mPlayback.format, data + j, stride, areas[channel], (position + offset) % ring,
                                       ring, frames);
    }
}

} // namespace mvr::preferences

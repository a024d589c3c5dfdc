// The engine device of the ALSA host API: the capture and playback streams of one hardware PCM, driven
// by the real-time thread "AlsaPcm". Each period the thread waits for the streams (memory-mapped access)
// or reads and writes a period (read/write access), stamps it with a host time and, under the engine lock,
// runs the engine, whose pullInput and pushOutput convert between the engine's floats and the stream's
// format in place (the mapped ring or the preallocated conversion buffers). Overruns, underruns and
// suspends are recovered inside the loop; a failure that cannot be recovered ends the thread, which then
// reports the audio thread as died and leaves the streams open for close().
//
// Host time: the playback stream's driver time stamp plus its delay; without one (time stamps refused,
// the model's "override_driver_timing", or no playback stream) the wall clock smoothed across periods.
//
// Threads: construction, open, startProcessing, setEngine, stopProcessing, close, recovery and
// destruction on the object-manager thread; the period loop, pullInput and pushOutput on "AlsaPcm". The
// stop, heartbeat and needs-start flags are the only state both threads write.
//
// Life: created closed -> open() -> startProcessing() (silence without an engine) -> setEngine(engine)
// -> setEngine(nullptr) -> stopProcessing() -> close() -> destroyed with the last reference.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/String.h"
#include "src/main/model-cpp/preferences/alsa/AlsaLibrary.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace mvr::preferences {

class AlsaThread;
class AudioIoDevice;

class AlsaIoDevice : public AudioHostApiIoDevice {
public:
    static constexpr int DEFAULT_PERIOD_SIZE = 256;
    static constexpr unsigned int DEFAULT_PERIODS = 2;

    // Closed; reads identifier, name, rate, block size, channel counts and "override_driver_timing" of
    // the model device, which it does not own (it writes the active latencies back on open).
    AlsaIoDevice(AudioIoDevice* modelDevice, base::core::SmartPtr<AlsaLibrary> library);
    ~AlsaIoDevice() override;

    void open() override;
    void startProcessing() override;
    void setEngine(engine::Engine* engine) override;
    void stopProcessing() override;
    void close() override;
    bool isOpen() const override { return mCapture.pcm != nullptr || mPlayback.pcm != nullptr; }
    bool isRealTime() const override { return true; }
    IoDeviceType getIoDeviceType() const override { return ALSA; }
    base::core::String getIoDeviceId() const override { return mIdentifier; }
    base::core::String getIoDeviceFriendlyName() const override { return mFriendlyName; }
    double getUsedSampleRate() const override { return mSampleRate; }
    int getUsedBlockSize() const override { return int(mPeriodSize); }
    bool isInputPhysical(int) const override { return true; }
    int getInputLatencyInSamples(int) const override { return mInputLatency; }
    int getOutputLatencyInSamples() const override { return mOutputLatency; }
    // Device thread, inside Engine::process.
    void pullInput(engine::AudioBuffer* destination, int const* channels, int channelCount, unsigned int frames,
                   unsigned int offset) override;
    void pushOutput(engine::AudioBuffer const* source, int const* channels, int channelCount, unsigned int frames,
                    unsigned int offset) override;
    int getInputChannelCount() const override { return mCapture.channels; }
    int getOutputChannelCount() const override { return mPlayback.channels; }
    // Interrupts a blocking ALSA call of the thread with SIGALRM; true when the thread has looped since
    // the last attempt, else the thread is stopped and joined.
    bool recoverDueToDeviceNotResponding() override;

    // Device thread (AlsaThread::run): the period loop until the stop flag is set; throws
    // base::core::IOException when a stream cannot go on.
    void runPeriodLoop();
    // Device thread: the loop ended with a failure.
    void periodLoopFailed();

    // The approximate host time of the next period for the clock reading now (nanoseconds): the
    // prediction plus the output latency, then the prediction moves on by one period.
    int64_t nextApproximatePeriodTime(int64_t now);
    // The host time of the current period, accurate while the driver time stamps serve.
    int64_t currentPeriodTime();

    // What open() negotiated.
    snd_pcm_access_t getCaptureAccess() const { return mCapture.access; }
    snd_pcm_access_t getPlaybackAccess() const { return mPlayback.access; }
    snd_pcm_format_t getCaptureFormat() const { return mCapture.format; }
    snd_pcm_format_t getPlaybackFormat() const { return mPlayback.format; }
    snd_pcm_uframes_t getCaptureBufferSize() const { return mCapture.bufferSize; }
    snd_pcm_uframes_t getPlaybackBufferSize() const { return mPlayback.bufferSize; }
    bool usesApproximateTiming() const { return mApproximateTiming.load(std::memory_order_relaxed); }
    bool isProcessing() const { return mThread.get() != nullptr; }

protected:
    // Device thread: tells the engine configuration that the audio thread ended for good.
    virtual void reportAudioThreadDied();

private:
    // One direction of the PCM and what belongs to it.
    struct Stream {
        snd_pcm_stream_t direction;
        snd_pcm_t* pcm = nullptr;
        snd_pcm_hw_params_t* hwParams = nullptr;
        snd_pcm_sw_params_t* swParams = nullptr;
        int channels = 0;
        unsigned int periods = DEFAULT_PERIODS;
        snd_pcm_uframes_t bufferSize = 0;
        snd_pcm_access_t access = SND_PCM_ACCESS_MMAP_INTERLEAVED;
        snd_pcm_format_t format = SND_PCM_FORMAT_FLOAT_LE;
        int bytesPerSample = 4;
        // Read/write access only: one period of samples, for non-interleaved access the channel starts
        // (and a copy that the transfer advances), and where each channel lies in the buffer.
        std::vector<uint8_t> buffer;
        std::vector<void*> channelPointers;
        std::vector<void*> transferPointers;
        std::vector<snd_pcm_channel_area_t> bufferAreas;
        std::atomic<bool> needsStart{true};

        bool isMemoryMapped() const {
            return access == SND_PCM_ACCESS_MMAP_INTERLEAVED || access == SND_PCM_ACCESS_MMAP_NONINTERLEAVED;
        }
    };

    void configurePcm(Stream& stream, std::string const& hardwareName);
    void closeStream(Stream& stream);
    void allocateConversionBuffer(Stream& stream);
    void stopThread();
    bool stopping() const;

    // Device thread.
    void runMemoryMapped();
    void runReadWrite();
    bool waitForPcm(Stream& stream);
    void startStream(Stream& stream, char const* step);
    void recoverOrThrow(Stream& stream, int error, char const* step);
    bool commitPeriod(Stream& stream);
    bool silencePlaybackPeriod(bool commit);
    void readInputPeriod();
    void writeOutputPeriod();
    void transferPeriod(Stream& stream);
    void processPeriod();
    // The ring position and areas of the current period (memory-mapped) or the conversion buffer
    // (read/write); false when the ring cannot be mapped.
    bool periodAreas(Stream& stream, unsigned int frames, snd_pcm_channel_area_t const** areas,
                     snd_pcm_uframes_t* position, snd_pcm_uframes_t* ringSize);

    engine::Engine* mEngine = nullptr; // guarded by mEngineLock
    base::core::SmartPtr<AudioIoDevice> mModelDevice; // kept alive while the device runs
    base::core::SpinMutex mEngineLock{16};
    base::core::SmartPtr<AlsaLibrary> mLibrary;
    Stream mCapture;
    Stream mPlayback;
    base::core::String mIdentifier;
    base::core::String mFriendlyName;
    double mSampleRate;
    snd_pcm_uframes_t mPeriodSize;
    int mInputLatency = 0;
    int mOutputLatency = 0;
    base::core::SmartPtr<AlsaThread> mThread;
    int64_t mPredictedPeriodTime = 0;
    std::atomic<bool> mResetTiming{true};
    std::atomic<bool> mApproximateTiming;
    std::atomic<bool> mHeartbeat{true};
    // A stream failure inside Engine::process: kept until the engine returns, then thrown.
    char const* mTransferFailure = nullptr;
    int mTransferError = 0;
};

} // namespace mvr::preferences

// The PulseAudio device: the engine's stereo output as one playback stream ("output") of a PulseAudio
// server. The device runs its own main loop on a PulseThread ("PulseAudio"); the server asks for data,
// and each request of at least one block runs one engine block per block, written straight into the
// buffer the server lends. There are no inputs.
//
// Threads: open, startProcessing, stopProcessing, close and setEngine run on the object-manager thread;
// every library call, the stream callbacks and Engine::process run on the PulseAudio thread, which gets
// its work through runOnPulseThread. open and close wait on the completion semaphore until that thread
// has done theirs; start and stop return at once. The engine is called only under the engine lock that
// setEngine takes. The write path allocates nothing.
//
// Life: created closed (open state 0) -> open() (1, 2 while the main loop runs, 3 once the stream is
// ready and its latency known; 5 and an IOException on failure, with nothing left running) ->
// startProcessing() (the stream plays) -> setEngine(engine) ... setEngine(nullptr) -> stopProcessing()
// (corked; a later startProcessing() uncorks it and it plays again) -> close() (stream, context, thread and main loop gone) -> open() again or destroyed.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseThread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mvr::preferences {

class AudioIoDevice;

class PulseAudioHostApiIoDevice : public AudioHostApiIoDevice {
public:
    enum OpenState : int32_t {
        CREATED = 0,
        OPENING = 1,
        MAIN_LOOP_RUNNING = 2,
        READY = 3,
        FAILED = 5,
    };

    static constexpr int CHANNEL_COUNT = 2;
    // Interleaved stereo float.
    static constexpr size_t BYTES_PER_FRAME = CHANNEL_COUNT * sizeof(float);
    static constexpr int DEFAULT_SAMPLE_RATE = 44100;
    // Larger blocks than any engine runs; what lies outside 1..MAX_BLOCK_SIZE is refused by open().
    static constexpr int MAX_BLOCK_SIZE = 65536;

    // Rate and block size come from the model device (not owned, must outlive the device): its
    // "selected_sample_rate" truncated (44100 for 0 or what is no rate), its "selected_block_size" or,
    // when that is 0, its "preferred_block_size".
    explicit PulseAudioHostApiIoDevice(AudioIoDevice* modelDevice,
                                       PulseAudioDynamicLibrary& library = PulseAudioDynamicLibrary::getInstance());
    ~PulseAudioHostApiIoDevice() override;

    // ceil(sampleRate * latency / 10^6) frames, exactly.
    static int latencyInFrames(int sampleRate, pulse::Microseconds latency);

    void open() override;
    void startProcessing() override;
    void setEngine(engine::Engine* engine) override;
    void stopProcessing() override;
    void close() override;
    bool isOpen() const override { return mThread.get() != nullptr; }
    bool isRealTime() const override { return true; }
    IoDeviceType getIoDeviceType() const override { return PULSE_AUDIO; }
    base::core::String getIoDeviceId() const override { return base::core::String("pulseaudio"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("pulseaudio"); }
    double getUsedSampleRate() const override { return mSampleRate; }
    int getUsedBlockSize() const override { return mBlockSize; }
    bool isInputPhysical(int) const override { return true; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return mOutputLatency.load(std::memory_order_relaxed); }
    void pullInput(engine::AudioBuffer*, int const*, int, unsigned int, unsigned int) override {}
    // PulseAudio thread, inside Engine::process: the listed buffer channels into the block being written,
    // interleaved, from offset frames on and never beyond the block; entries naming no output of this
    // device (anything but 0 and 1) are skipped. Nothing between blocks.
    void pushOutput(engine::AudioBuffer const* source, int const* channels, int channelCount, unsigned int frames,
                    unsigned int offset) override;
    int getInputChannelCount() const override { return 0; }
    int getOutputChannelCount() const override { return CHANNEL_COUNT; }

    // PulseAudio thread: the server asks for `bytes`; one engine block per whole block among them.
    void onWriteRequested(size_t bytes);

    int32_t getOpenState() const { return mOpenState.load(std::memory_order_acquire); }
    // The last failure; read it after open(), close() or stopProcessing() has returned.
    base::core::String const& getErrorMessage() const { return mErrorMessage; }
    pulse::BufferAttributes const& getBufferAttributes() const { return mBufferAttributes; }

private:
    // Object-manager thread: queues operation(api, this) on the PulseAudio thread.
    void runOnPulseThread(pulse::OnceCallback operation);
    // Object-manager thread: ends and deletes the thread (which frees the main loop).
    void stopThread();
    void closeSequence();

    // PulseAudio thread.
    // PulseAudio thread, with the device as user data.
    static void openOperation(pulse::MainLoopApi*, void* userData);
    static void closeOperation(pulse::MainLoopApi*, void* userData);
    static void startOperation(pulse::MainLoopApi*, void* userData);
    static void stopOperation(pulse::MainLoopApi*, void* userData);
    void onContextReady();
    void onStreamReady();
    void updateOutputLatency();
    // Stores the message and marks the device failed; an open still waiting is released.
    void failOpen(base::core::String const& message);
    // Stores the message of a failed library call with the library's text for `error`.
    void failCall(char const* call, int error);
    void clearStreamCallbacks();
    void dropOperation(pulse::Operation* operation);

    static void contextStateCallback(pulse::Context* context, void* userData);
    static void streamStateCallback(pulse::Stream* stream, void* userData);
    static void writeCallback(pulse::Stream* stream, size_t bytes, void* userData);
    static void timingInfoCallback(pulse::Stream* stream, int success, void* userData);
    static void latencyUpdateCallback(pulse::Stream* stream, void* userData);

    engine::Engine* mEngine = nullptr; // guarded by mEngineLock
    base::core::SpinMutex mEngineLock{16};
    AudioIoDevice* mModelDevice;
    PulseAudioDynamicLibrary& mLibrary;
    // PulseAudio thread.
    int64_t mPredictedBlockTime = 0;
    bool mResetTiming = true;
    int mBlockSize;
    int mSampleRate;
    std::atomic<int> mOutputLatency{0};
    base::core::SmartPtr<PulseThread> mThread;
    pulse::MainLoop* mMainLoop = nullptr;
    pulse::MainLoopApi* mMainLoopApi = nullptr;
    // PulseAudio thread.
    pulse::Context* mContext = nullptr;
    pulse::Stream* mStream = nullptr;
    // Set by a stop: the stream stays corked until the next start uncorks it.
    bool mCorked = false;
    float* mOutputSamples = nullptr;
    // One block, for a server that lends less than a block: rendered here and written in two parts.
    float* mSpareBlock = nullptr;
    pulse::SampleSpec mSampleSpec{};
    pulse::ChannelMap mChannelMap{};
    pulse::BufferAttributes mBufferAttributes{};
    std::atomic<int32_t> mOpenState{CREATED};
    base::core::String mErrorMessage;
    base::core::Semaphore mCompletion{0};
};

} // namespace mvr::preferences

// The device of the dummy host API, and the device of render mode: it needs no hardware. One thread of
// its own runs a period of the block size over and over, driving the attached engine; it is paced by the
// clock at the sample rate times the speed, or, when the device is not real-time, runs unpaced while a
// transport plays so that a render finishes as fast as the machine allows. Inputs are silent and outputs
// are discarded; the engine sees 16 input and 16 output channels.
//
// Threads: everything but the transport hooks runs on the object-manager thread. The device thread calls
// the engine only while it holds the spin lock that setEngine takes. The loop allocates nothing.
//
// Life: constructed closed -> open() -> startProcessing() (thread idles without an engine) ->
// setEngine(engine) -> setEngine(nullptr) -> stopProcessing() (thread joined) -> close().
#pragma once

#include "base/core/Mutex.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace mvr::preferences {

class DummyAudioHostApiIoDevice : public AudioHostApiIoDevice {
public:
    static constexpr int CHANNEL_COUNT = 16;
    static constexpr int MIN_SAMPLE_RATE = 44100;
    // A block size below this one and a rate below MIN_SAMPLE_RATE are replaced by the defaults.
    static constexpr int MIN_BLOCK_SIZE = 16;
    static constexpr int DEFAULT_BLOCK_SIZE = 256;

    // A block size of 15 or less becomes 256 and a rate of 44099 or less 44100; getUsedSampleRate() and
    // getUsedBlockSize() tell what the device really runs at. Real-time at speed 1 until told otherwise.
    DummyAudioHostApiIoDevice(int sampleRate, int blockSize);
    // Stops a thread that still runs (the owner should have called stopProcessing()).
    ~DummyAudioHostApiIoDevice() override;

    // The pacing period: block size times 10^9 / (sample rate times speed), truncated.
    static int64_t periodNanoseconds(int blockSize, double sampleRate, double speed);

    void open() override;
    void startProcessing() override;
    void setEngine(engine::Engine* engine) override;
    void stopProcessing() override;
    void close() override;
    bool isOpen() const override { return mOpen; }
    bool isRealTime() const override { return mRealTime; }
    IoDeviceType getIoDeviceType() const override { return RENDERING_OR_DUMMY; }
    base::core::String getIoDeviceId() const override { return base::core::String("dummy"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("dummy"); }
    double getUsedSampleRate() const override { return mSampleRate; }
    int getUsedBlockSize() const override { return mBlockSize; }
    bool isInputPhysical(int) const override { return false; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return 0; }
    // Audio thread: silence (the destination becomes an empty compressed buffer).
    void pullInput(engine::AudioBuffer* destination, int const* channels, int channelCount, unsigned int frames,
                   unsigned int offset) override;
    // Audio thread: the output goes nowhere.
    void pushOutput(engine::AudioBuffer const*, int const*, int, unsigned int, unsigned int) override {}
    int getInputChannelCount() const override { return CHANNEL_COUNT; }
    int getOutputChannelCount() const override { return CHANNEL_COUNT; }
    // The thread keeps running, so the watchdog only has to restart its watch.
    bool recoverDueToDeviceNotResponding() override { return true; }

    void requestTransportStop(mvr::core::TransportNode* transportNode) override;
    void transportReadyToStart(mvr::core::TransportNode* transportNode) override;

    // Before startProcessing(): the thread reads these when it starts. A speed that is not a positive
    // number counts as 1.
    void setIsRealTime(bool realTime, double speed);
    double getSpeed() const { return mSpeed; }
    void setShouldSimulateErrorOnOpen(bool simulate) { mSimulateErrorOnOpen = simulate; }
    bool getShouldSimulateErrorOnOpen() const { return mSimulateErrorOnOpen; }
    void setShouldSimulateErrorOnStartProcessing(bool simulate) { mSimulateErrorOnStartProcessing = simulate; }
    bool getShouldSimulateErrorOnStartProcessing() const { return mSimulateErrorOnStartProcessing; }
    // Any thread.
    bool isTransportPlaying() const { return mTransportPlaying.load(std::memory_order_relaxed); }

private:
    void run();

    engine::Engine* mEngine = nullptr; // guarded by mLock
    base::core::SpinMutex mLock{16};
    bool mSimulateErrorOnOpen = false;
    bool mSimulateErrorOnStartProcessing = false;
    std::unique_ptr<std::thread> mThread;
    double mSampleRate;
    int mBlockSize;
    bool mOpen = false;
    std::atomic<bool> mStopRequested{false};
    bool mRealTime = true;
    double mSpeed = 1.0;
    std::atomic<bool> mTransportPlaying{false};
};

} // namespace mvr::preferences

// Test scaffolding for the block loop: a device that records what the engine pushes to it and can run
// a real device thread, an engine whose pure operations a test controls, and a root node that records
// every chunk it is run for.
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/io/IoDevice.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace engine::test {

struct PushCall {
    std::vector<int> channels;
    unsigned int frames;
    unsigned int offset;
    AudioBuffer const* buffer;
};

class TestDevice : public IoDevice {
public:
    TestDevice(double rate = 48000, int blockSize = 256, int outputs = 2, bool realtime = false)
        : mRate(rate), mBlockSize(blockSize), mOutputs(outputs), mRealtime(realtime) {}
    ~TestDevice() override { stopThread(); }

    void open() override {}
    void startProcessing() override {}
    void setEngine(Engine* engine) override {
        std::lock_guard<std::mutex> lock(mLock);
        mEngine = engine;
        ++setEngineCalls;
    }
    void stopProcessing() override {}
    void close() override {}
    bool isOpen() const override { return true; }
    bool isRealTime() const override { return mRealtime; }
    IoDeviceType getIoDeviceType() const override { return RENDERING_OR_DUMMY; }
    base::core::String getIoDeviceId() const override { return base::core::String("test"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("test"); }
    double getUsedSampleRate() const override { return mRate; }
    int getUsedBlockSize() const override { return mBlockSize; }
    bool isInputPhysical(int) const override { return false; }
    int getInputLatencyInSamples(int) const override { return 0; }
    int getOutputLatencyInSamples() const override { return outputLatency; }
    void pullInput(AudioBuffer*, int const*, int, unsigned int, unsigned int) override {}
    void pushOutput(AudioBuffer const* src, int const* channels, int channelCount, unsigned int frames,
                    unsigned int offset) override {
        pushes.push_back({std::vector<int>(channels, channels + channelCount), frames, offset, src});
    }
    int getInputChannelCount() const override { return 0; }
    int getOutputChannelCount() const override { return mOutputs; }

    // A device thread calling process for every block while an engine is attached, as the host APIs do
    // (under the lock setEngine takes).
    void startThread() {
        mRunning = true;
        mThread = std::thread([this] {
            while (mRunning) {
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    if (mEngine)
                        mEngine->process(unsigned(mBlockSize), 0);
                }
                std::this_thread::yield();
            }
        });
    }
    void stopThread() {
        mRunning = false;
        if (mThread.joinable())
            mThread.join();
    }

    std::vector<PushCall> pushes;
    int setEngineCalls = 0;
    int outputLatency = 0;

private:
    double mRate;
    int mBlockSize;
    int mOutputs;
    bool mRealtime;
    std::mutex mLock;
    Engine* mEngine = nullptr;
    std::atomic<bool> mRunning{false};
    std::thread mThread;
};

// Records every chunk its process function runs for, with the MXCSR it found.
class RecordingRoot : public EngineNode {
public:
    struct Chunk {
        unsigned int len;
        unsigned int offset;
        uint32_t mxcsr;
    };

    Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, Outport const*) override {}
    void onMessage(unsigned int, Arguments const*) override {}
    void processQueue() override { ++queueRuns; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions*) override {
        return ProcessableAndProcessFunc::of(this, &RecordingRoot::run);
    }
    void run(Context const* context) {
        chunks.push_back({context->getLen(), context->getIoDeviceOffset(), _mm_getcsr()});
        if (onChunk)
            onChunk(context);
    }

    std::vector<Chunk> chunks;
    int queueRuns = 0;
    std::function<void(Context const*)> onChunk;
};

// Pure operations answered as the document's engine does, with a beat time a test sets.
class LoopEngine : public Engine {
public:
    explicit LoopEngine(IoDevice* device) : Engine(device) {}

    RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String>, std::vector<AudioOutport const*>,
                                                 std::vector<int>, RenderFinishedCallback*,
                                                 SampleDescription::AudioBitDepth, bool) override {
        RealtimeRenderTask* task = nextRealtimeTask;
        nextRealtimeTask = nullptr;
        return task;
    }
    unsigned int getInternalBufferSizeToUse(unsigned int externalBlockSize) override {
        return unsigned(core::getInternalBlockSize(int(externalBlockSize)));
    }
    // 120 beats per minute from the samples processed so far.
    BeatTime getBeatTime() override {
        double const quarters = double(mContext->getSampleTimeSinceEngineStart()) / mContext->getSampleRate() * 2.0;
        return BeatTime(quarters * 4294967296.0);
    }
    void dropoutOccured() override {}
    // What only the engine's own render operations do.
    void forceState(State state) { setState(state); }

    RealtimeRenderTask* nextRealtimeTask = nullptr;
};

} // namespace engine::test

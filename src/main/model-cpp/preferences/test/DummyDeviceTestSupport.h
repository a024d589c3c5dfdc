// What the dummy-device tests share: an engine sized for its device without the thread pools of init(),
// and a root node that counts the chunks the device thread runs and keeps the first ones.
#pragma once

#include "base/test/HangBound.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/EngineNode.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

namespace dummytest {

// Written on the device thread, read after it has been joined or through the atomic count.
class CountingRoot : public engine::EngineNode {
public:
    struct Chunk {
        unsigned int len;
        unsigned int offset;
        unsigned int blockLen;
        int64_t blockTime;
    };
    static constexpr int KEPT = 64;

    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    void connectInport(unsigned int, engine::Outport const*) override {}
    void onMessage(unsigned int, engine::Arguments const*) override {}
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &CountingRoot::run);
    }
    void run(engine::Context const* context) {
        int const index = mChunks.load(std::memory_order_relaxed);
        if (index < KEPT)
            kept[index] = {context->getLen(), context->getIoDeviceOffset(), context->getFullLen(),
                           context->getBlockTimeNanos()};
        if (onChunk)
            onChunk();
        mChunks.store(index + 1, std::memory_order_release);
    }
    int chunks() const { return mChunks.load(std::memory_order_acquire); }

    Chunk kept[KEPT] = {};
    std::function<void()> onChunk;

private:
    std::atomic<int> mChunks{0};
};

// An engine sized from the device as init() would size it, without the thread pools, running the given
// root (owned by the engine). The device tests of every audio system drive their devices with it.
class DeviceSizedEngine : public engine::Engine {
public:
    DeviceSizedEngine(engine::IoDevice* device, engine::EngineNode* root) : Engine(device) {
        mExternalBlockSize = uint32_t(device->getUsedBlockSize());
        mInternalBlockSize = uint32_t(engine::core::getInternalBlockSize(device->getUsedBlockSize()));
        mContext->setSampleRate(device->getUsedSampleRate());
        setRootNode(root);
    }

    engine::RealtimeRenderTask* createRealtimeRenderTask(std::vector<base::core::String>,
                                                         std::vector<engine::AudioOutport const*>, std::vector<int>,
                                                         RenderFinishedCallback*,
                                                         engine::SampleDescription::AudioBitDepth, bool) override {
        return nullptr;
    }
    unsigned int getInternalBufferSizeToUse(unsigned int externalBlockSize) override {
        return unsigned(engine::core::getInternalBlockSize(int(externalBlockSize)));
    }
    engine::BeatTime getBeatTime() override { return 0; }
    void dropoutOccured() override {}
};

class DeviceEngine : public DeviceSizedEngine {
public:
    explicit DeviceEngine(engine::IoDevice* device) : DeviceEngine(device, new CountingRoot) {}
    CountingRoot* root() const { return mCountingRoot; }

private:
    DeviceEngine(engine::IoDevice* device, CountingRoot* root) : DeviceSizedEngine(device, root), mCountingRoot(root) {}
    CountingRoot* mCountingRoot;
};

// Detaches and stops the device before the engine it drives goes away, also when a test fails: declare
// it after the engine.
class StopsAtEnd {
public:
    explicit StopsAtEnd(mvr::preferences::DummyAudioHostApiIoDevice* device) : mDevice(device) {}
    ~StopsAtEnd() {
        mDevice->stopProcessing();
        mDevice->close();
    }
    StopsAtEnd(StopsAtEnd const&) = delete;
    StopsAtEnd& operator=(StopsAtEnd const&) = delete;

private:
    mvr::preferences::DummyAudioHostApiIoDevice* mDevice;
};

inline int64_t wallClockNanos() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Waits until the condition holds (bounded only to end a hung test); answers whether it did.
using testsupport::eventually;

} // namespace dummytest

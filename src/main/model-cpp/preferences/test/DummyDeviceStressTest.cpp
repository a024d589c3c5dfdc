// The device's lock contract under load: while the device thread races through blocks, two engines are
// attached and detached over and over. Once setEngine (through Engine::stop) has returned, no chunk of
// that engine may run; a chunk only ever runs for the engine that is attached.
#include "src/main/model-cpp/preferences/test/DummyDeviceTestSupport.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using base::core::SmartPtr;
using dummytest::DeviceEngine;
using dummytest::eventually;
using dummytest::StopsAtEnd;
using mvr::preferences::DummyAudioHostApiIoDevice;

struct Watched {
    explicit Watched(DummyAudioHostApiIoDevice* device) : engine(device) {
        engine.root()->onChunk = [this] {
            if (!attached.load(std::memory_order_acquire))
                outside.fetch_add(1, std::memory_order_relaxed);
        };
    }
    DeviceEngine engine;
    std::atomic<bool> attached{false};
    std::atomic<int> outside{0};
};

TEST(DummyDeviceStressTest, NoChunkRunsForAnEngineOnceItIsDetached) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(44100, 64));
    // Unpaced: not real-time with a playing transport.
    device->setIsRealTime(false, 1.0);
    device->transportReadyToStart(nullptr);
    Watched first(device.get());
    Watched second(device.get());
    StopsAtEnd stops(device.get());
    device->open();
    device->startProcessing();

    Watched* engines[] = {&first, &second};
    for (int round = 0; round < 400; ++round) {
        Watched& current = *engines[round % 2];
        Watched& other = *engines[1 - round % 2];
        int const otherChunks = other.engine.root()->chunks();
        int const before = current.engine.root()->chunks();
        current.attached.store(true, std::memory_order_release);
        current.engine.start();
        // Every few rounds (one for each engine) wait for the thread to run this engine; else detach at once.
        if (round % 8 < 2) {
            ASSERT_TRUE(eventually([&] { return current.engine.root()->chunks() > before; }));
        }
        current.engine.stop();
        current.attached.store(false, std::memory_order_release);
        EXPECT_EQ(other.engine.root()->chunks(), otherChunks) << round;
    }
    device->stopProcessing();
    EXPECT_EQ(first.outside.load(), 0);
    EXPECT_EQ(second.outside.load(), 0);
    EXPECT_GT(first.engine.root()->chunks(), 0);
    EXPECT_GT(second.engine.root()->chunks(), 0);
}

} // namespace

// The dummy device's pacing, counted over about a second per phase. Pacing sleeps to absolute deadlines,
// so a paced device can never run much faster than its rate; a loaded machine can only make it slower.
// The upper bounds are therefore tight and the lower bounds loose.
#include "src/main/model-cpp/preferences/test/DummyDeviceTestSupport.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using base::core::SmartPtr;
using dummytest::DeviceEngine;
using dummytest::StopsAtEnd;
using mvr::preferences::DummyAudioHostApiIoDevice;

// Blocks run while the calling thread sleeps for the given time, and the blocks the device's period
// allows for the time that really passed.
struct Counted {
    int blocks;
    double paced;
};

Counted countBlocks(DeviceEngine& engine, DummyAudioHostApiIoDevice& device, std::chrono::milliseconds span) {
    int const first = engine.root()->chunks();
    auto const start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    int const blocks = engine.root()->chunks() - first;
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double const period = double(DummyAudioHostApiIoDevice::periodNanoseconds(
                              device.getUsedBlockSize(), device.getUsedSampleRate(), device.getSpeed())) /
                          1e9;
    return {blocks, seconds / period};
}

void expectPaced(Counted const& counted) {
    EXPECT_LE(counted.blocks, counted.paced * 1.25 + 5) << counted.paced;
    EXPECT_GE(counted.blocks, counted.paced * 0.3) << counted.paced;
}

TEST(DummyDevicePacingTest, RealTimeDevicesRunAtTheRateAndAtFourTimesTheRate) {
    SmartPtr<DummyAudioHostApiIoDevice> normal(new DummyAudioHostApiIoDevice(48000, 512));
    SmartPtr<DummyAudioHostApiIoDevice> fast(new DummyAudioHostApiIoDevice(48000, 512));
    normal->setIsRealTime(true, 1.0);
    fast->setIsRealTime(true, 4.0);
    DeviceEngine normalEngine(normal.get());
    DeviceEngine fastEngine(fast.get());
    StopsAtEnd stopsNormal(normal.get());
    StopsAtEnd stopsFast(fast.get());
    for (DummyAudioHostApiIoDevice* device : {normal.get(), fast.get()}) {
        device->open();
        device->startProcessing();
    }
    normalEngine.start();
    fastEngine.start();
    // A playing transport changes nothing for a real-time device.
    fast->transportReadyToStart(nullptr);

    int const normalFirst = normalEngine.root()->chunks();
    int const fastFirst = fastEngine.root()->chunks();
    Counted const counted = countBlocks(normalEngine, *normal, std::chrono::milliseconds(1500));
    int const fastBlocks = fastEngine.root()->chunks() - fastFirst;
    normalEngine.stop();
    fastEngine.stop();

    expectPaced(counted);
    expectPaced({fastBlocks, counted.paced * 4});
    EXPECT_GT(normalEngine.root()->chunks(), normalFirst);
}

TEST(DummyDevicePacingTest, ATestingDeviceRacesWhileATransportPlaysAndIsPacedOnceItStops) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(44100, 256));
    device->setIsRealTime(false, 1.0);
    DeviceEngine engine(device.get());
    StopsAtEnd stops(device.get());
    device->open();
    device->startProcessing();
    engine.start();

    expectPaced(countBlocks(engine, *device, std::chrono::milliseconds(500)));

    device->transportReadyToStart(nullptr);
    Counted const racing = countBlocks(engine, *device, std::chrono::milliseconds(1000));
    EXPECT_GT(racing.blocks, racing.paced * 3);

    // Paced again from the stop on, without first catching up on the time spent racing.
    device->requestTransportStop(nullptr);
    expectPaced(countBlocks(engine, *device, std::chrono::milliseconds(1000)));
    engine.stop();
}

TEST(DummyDevicePacingTest, AReopenedTestingDeviceStartsPacedBecauseClosingStoppedTheTransport) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(44100, 256));
    device->setIsRealTime(false, 1.0);
    DeviceEngine engine(device.get());
    StopsAtEnd stops(device.get());
    device->open();
    device->startProcessing();
    device->transportReadyToStart(nullptr);
    device->stopProcessing();
    device->close();

    device->open();
    device->startProcessing();
    engine.start();
    expectPaced(countBlocks(engine, *device, std::chrono::milliseconds(500)));
    engine.stop();
}

} // namespace

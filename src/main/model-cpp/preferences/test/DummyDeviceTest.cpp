// The dummy device as the engine sees it: the rate and block size it really runs at, what it tells about
// itself, how its thread cuts a block into the engine's chunks with a wall-clock host time, and its life
// from open to close.
#include "base/core/Exception.h"
#include "src/main/model-cpp/preferences/test/DummyDeviceTestSupport.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

namespace {

using base::core::SmartPtr;
using dummytest::DeviceEngine;
using dummytest::StopsAtEnd;
using dummytest::eventually;
using mvr::preferences::DummyAudioHostApiIoDevice;

// The pairs 44099/15 and 44100/16 sit on either side of the two limits: the first falls back to
// 44100 and 256, the second is used as given. Zero and negative values take the same fallback. A
// block of 3000 is kept, so sizes are not rounded to a power of two.
TEST(DummyDeviceTest, TooLowRatesAndTooSmallBlocksAreReplacedAndReported) {
    struct {
        int rate;
        int block;
        double usedRate;
        int usedBlock;
    } const cases[] = {
        {22050, 8, 44100, 256},  {44099, 15, 44100, 256},  {44100, 16, 44100, 16}, {48000, 3000, 48000, 3000},
        {0, 0, 44100, 256},      {-48000, -256, 44100, 256}, {192000, 2048, 192000, 2048},
    };
    for (auto const& c : cases) {
        SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(c.rate, c.block));
        EXPECT_EQ(device->getUsedSampleRate(), c.usedRate) << c.rate;
        EXPECT_EQ(device->getUsedBlockSize(), c.usedBlock) << c.block;
    }
}

TEST(DummyDeviceTest, ItDescribesItselfAsADummyWithSixteenSilentChannels) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(48000, 512));
    EXPECT_EQ(device->getIoDeviceType(), 1);
    EXPECT_EQ(device->getIoDeviceId(), base::core::String("dummy"));
    EXPECT_EQ(device->getIoDeviceFriendlyName(), base::core::String("dummy"));
    EXPECT_EQ(device->getInputChannelCount(), 16);
    EXPECT_EQ(device->getOutputChannelCount(), 16);
    EXPECT_FALSE(device->isInputPhysical(0));
    EXPECT_EQ(device->getInputLatencyInSamples(3), 0);
    EXPECT_EQ(device->getOutputLatencyInSamples(), 0);
    EXPECT_TRUE(device->isRealTime());
    EXPECT_EQ(device->getSpeed(), 1.0);
    EXPECT_FALSE(device->isOpen());
    // The watchdog keeps the engine running: the device thread never hangs.
    EXPECT_TRUE(device->recoverDueToDeviceNotResponding());

    // An input that held sound reads as silence.
    engine::AudioBuffer* input = engine::AudioBuffer::create(512, 2);
    // The buffer is filled with 0.5 first, so that the zeros read below can only come from
    // pullInput and not from a fresh buffer that happened to be silent.
    input->setUncompressedValue(0.5f, 512);
    int const channels[] = {0, 1};
    device->pullInput(input, channels, 2, 512, 0);
    // The compressed flag alone would not prove silence, so the samples are read too: data()[1]
    // would still hold 0.5 if only the first value had been overwritten.
    EXPECT_TRUE(input->isCompressed());
    EXPECT_EQ(input->data()[0], 0.0f);
    EXPECT_EQ(input->data()[1], 0.0f);
    // There is nothing to read back here; the device only has to take the buffer and return.
    device->pushOutput(input, channels, 2, 512, 0);
    // AudioBuffer::create hands out memory that is released with std::free, not delete. The checks
    // above are EXPECTs, which do not leave the test, so the buffer is also released when one of
    // them fails.
    std::free(input);
}

// The period is block / (rate * speed) in nanoseconds, cut off and not rounded. 512 frames at
// 48000 and speed 4 last 2666666.67 ns and must give 2666666; rounding to nearest would be one too
// high in each of these cases.
TEST(DummyDeviceTest, ThePeriodIsTheBlockAtTheRateTimesTheSpeedInWholeNanoseconds) {
    struct {
        int block;
        double rate;
        double speed;
        int64_t nanos;
    } const cases[] = {
        {512, 48000, 4, 2666666}, {512, 48000, 1, 10666666}, {256, 44100, 1, 5804988}, {3000, 44100, 1, 68027210},
    };
    for (auto const& c : cases)
        EXPECT_EQ(DummyAudioHostApiIoDevice::periodNanoseconds(c.block, c.rate, c.speed), c.nanos) << c.block;

    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(48000, 512));
    device->setIsRealTime(true, 4.0);
    EXPECT_EQ(device->getSpeed(), 4.0);
    // A speed that would make the period infinite or negative runs at real-time speed.
    for (double speed : {0.0, -4.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        // The speed is 4.0 and the device real-time before the first pass, so that pass shows two
        // things: a bad speed resets to 1.0 and does not leave the old one in place, and the
        // real-time flag is still taken over from the same call.
        device->setIsRealTime(false, speed);
        EXPECT_EQ(device->getSpeed(), 1.0) << speed;
        EXPECT_FALSE(device->isRealTime());
    }
}

// Each chunk carries its offset within the device block and the length of the whole block. A block
// of 3000 runs as three chunks of 1000 at offsets 0, 1000 and 2000, and the next block starts at 0
// again.
TEST(DummyDeviceTest, ABlockIsCutIntoTheEnginesChunks) {
    struct {
        int block;
        int chunksPerBlock;
        unsigned int chunk;
    } const cases[] = {{256, 1, 256}, {3000, 3, 1000}, {2048, 2, 1024}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.block);
        // Render mode: not real-time, so the device paces until a transport plays; the test plays one.
        SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(44100, c.block));
        device->setIsRealTime(false, 1.0);
        device->transportReadyToStart(nullptr);
        DeviceEngine engine(device.get());
        StopsAtEnd stops(device.get());
        device->open();
        device->startProcessing();
        engine.start();
        // Two whole blocks are awaited so that the return of the offset to 0 is covered as well.
        // That needs at most six chunks, well within the 64 that the root keeps. A failed ASSERT
        // leaves the test here, and the guard then stops the thread.
        ASSERT_TRUE(eventually([&] { return engine.root()->chunks() >= 2 * c.chunksPerBlock; }));
        engine.stop();
        // The kept chunks are plain data written on the device thread, so they are read only after
        // the thread has been joined.
        device->stopProcessing();
        for (int i = 0; i < 2 * c.chunksPerBlock; ++i) {
            dummytest::CountingRoot::Chunk const& chunk = engine.root()->kept[i];
            EXPECT_EQ(chunk.len, c.chunk) << i;
            EXPECT_EQ(chunk.offset, (i % c.chunksPerBlock) * c.chunk) << i;
            EXPECT_EQ(chunk.blockLen, unsigned(c.block)) << i;
        }
    }
}

// A block of 256 runs as a single chunk, so eight chunks are eight blocks and each must have its
// own time. With several chunks to a block, neighbours could belong to the same block and the
// strict comparison would not fit.
TEST(DummyDeviceTest, EachBlockCarriesALaterWallClockHostTime) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(48000, 256));
    DeviceEngine engine(device.get());
    StopsAtEnd stops(device.get());
    // The clock is read before the device opens and again after its thread has ended, so the two
    // readings enclose every block that ran.
    int64_t const before = dummytest::wallClockNanos();
    device->open();
    device->startProcessing();
    engine.start();
    ASSERT_TRUE(eventually([&] { return engine.root()->chunks() >= 8; }));
    engine.stop();
    device->stopProcessing();
    int64_t const after = dummytest::wallClockNanos();
    // One second of slack on both sides tolerates a block time slightly outside the window, yet is
    // far too little for a time counted from boot to pass.
    int64_t const second = 1000000000;
    for (int i = 0; i < 8; ++i) {
        int64_t const time = engine.root()->kept[i].blockTime;
        // Nanoseconds of CLOCK_REALTIME, not of a clock since boot.
        EXPECT_GT(time, before - second) << i;
        EXPECT_LT(time, after + second) << i;
        if (i > 0) {
            EXPECT_GT(time, engine.root()->kept[i - 1].blockTime) << i;
        }
    }
}

TEST(DummyDeviceTest, TheThreadIdlesWithoutAnEngineAndNoChunkRunsOnceItIsDetached) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(44100, 256));
    // At eight times the rate a block of 256 lasts about 0.73 ms, so each 20 ms sleep below spans
    // some 27 periods. A count that stays put over that time means that no chunk runs, not that
    // none was due yet.
    device->setIsRealTime(true, 8.0);
    DeviceEngine engine(device.get());
    StopsAtEnd stops(device.get());
    device->open();
    EXPECT_TRUE(device->isOpen());
    device->startProcessing();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.root()->chunks(), 0);

    engine.start();
    ASSERT_TRUE(eventually([&] { return engine.root()->chunks() >= 3; }));
    engine.stop();
    // The count is taken after stop() has returned, because a chunk may still finish while the
    // engine is being detached.
    int const detached = engine.root()->chunks();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.root()->chunks(), detached);

    // Attached again, the running thread picks the engine up; stopping forgets it.
    engine.start();
    ASSERT_TRUE(eventually([&] { return engine.root()->chunks() > detached; }));
    // This time the device is stopped while the engine is still attached. The restarted thread
    // must then idle until an engine is attached anew, which the unchanged count shows.
    device->stopProcessing();
    int const stopped = engine.root()->chunks();
    device->startProcessing();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.root()->chunks(), stopped);
    // The device has already dropped this engine, so stop() must also cope with an engine that is
    // no longer attached.
    engine.stop();
    device->close();
    EXPECT_FALSE(device->isOpen());
    // Closing twice and stopping a stopped device are harmless.
    device->stopProcessing();
    device->close();
}

// There are no expectations in this test: it passes if the process survives and no join hangs. No
// engine is attached, so the threads only idle.
TEST(DummyDeviceTest, StartingAgainReplacesTheThreadAndReleasingARunningDeviceStopsIt) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(44100, 256));
    device->open();
    device->startProcessing();
    // The second start comes without a stop in between, so the running thread has to be ended
    // before a new one takes its place.
    device->startProcessing();
    device->stopProcessing();
    device->startProcessing();
    // The owner forgot stopProcessing(): the release joins the thread instead of ending the process.
    device = nullptr;
}

// The flag works on a device that was never opened, and the hooks accept a null transport.
TEST(DummyDeviceTest, TheTransportHooksSetAndClearThePlayingFlagAndClosingClearsIt) {
    SmartPtr<DummyAudioHostApiIoDevice> device(new DummyAudioHostApiIoDevice(44100, 256));
    EXPECT_FALSE(device->isTransportPlaying());
    device->transportReadyToStart(nullptr);
    EXPECT_TRUE(device->isTransportPlaying());
    device->requestTransportStop(nullptr);
    EXPECT_FALSE(device->isTransportPlaying());
    device->open();
    // The flag is set after open(), so close() must be what clears it. Left set, it would let a
    // reopened device that is not real-time run unpaced.
    device->transportReadyToStart(nullptr);
    device->close();
    EXPECT_FALSE(device->isTransportPlaying());
}

} // namespace

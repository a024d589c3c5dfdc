// The PulseAudio host API: loading its client library, the metadata it reports, the device it makes, and
// what every PulseAudio client of the process is told about the application.
#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/PulseAudioHostApiClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApi.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using hostapitest::allocated;
using hostapitest::sentBy;
using namespace mvr::preferences;

// Checks the PulseAudio host API and its device up to the point of opening, so no stream is ever
// opened here. modelDevice supplies the selected rate and block sizes, hostApiWith ties that model
// object to a host API, and the device made from it is then asked for what it derived. Failures
// are compared as exception texts through messageOf. The tests share the process-wide
// PulseAudioDynamicLibrary instance, so one that needs it bound loads it itself, and those about
// an unbound library use a local object instead.
SmartPtr<AudioIoDevice> modelDevice(double rate, int32_t selectedBlockSize, int32_t preferredBlockSize) {
    modeltest::registeredModel();
    SmartPtr<AudioIoDevice> device = allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
    device->doSetSelectedSampleRate(rate);
    device->doSetSelectedBlockSize(selectedBlockSize);
    device->doSetPreferredBlockSize(preferredBlockSize);
    return device;
}

// A null device leaves the relationship at its initial state, which is how the tests get a host
// API without a device.
SmartPtr<PulseAudioHostApi> hostApiWith(AudioIoDevice* device) {
    modeltest::registeredModel();
    SmartPtr<PulseAudioHostApi> api = allocated<PulseAudioHostApi>(PulseAudioHostApiClass::getInstance());
    // Not settable by the application: the device comes with the host API when it is read.
    if (device)
        PulseAudioHostApiClass::getInstance()->getAudioDeviceRelationshipDefinition()->initValue(api.get(), device);
    return api;
}

// Turns the outcome into a string so that success and failure are compared alike. Only IOException
// is caught; another exception type escapes and fails the test instead of being taken for a
// message.
std::string messageOf(std::function<void()> const& action) {
    try {
        action();
    } catch (base::core::IOException const& e) {
        return modeltest::text(e.getMessage());
    }
    return "no exception";
}

TEST(PulseAudioHostApiTest, EveryClientOfTheProcessIntroducesTheApplication) {
    struct {
        char const* name;
        char const* value;
    } const cases[] = {
        {"PULSE_PROP_application.name", "Quenda Studio"},
        {"PULSE_PROP_application.icon_name", "quenda-studio"},
        {"PULSE_PROP_media.role", "production"},
    };
    // libpulse reads PULSE_PROP_ variables from the environment as client properties. The test
    // calls nothing that sets them, so they must already be in place when it runs.
    for (auto const& c : cases) {
        char const* value = std::getenv(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_STREQ(value, c.value);
    }
}

TEST(PulseAudioHostApiTest, LoadingBindsTheLibraryAndReportsTheDevice) {
    SmartPtr<AudioIoDevice> device = modelDevice(48000, 256, 256);
    // Counts of another interface, so that both counts are changes that travel.
    device->doSetInputCount(8);
    device->doSetOutputCount(8);
    SmartPtr<PulseAudioHostApi> api = hostApiWith(device.get());
    // Only what is sent during loadApi is captured. The comparison covers order too: the two
    // operations come first, then the counts changed from 8 to 0 and from 8 to 2.
    std::vector<std::string> sent = sentBy(api.get(), [&] { api->loadApi(); });
    EXPECT_TRUE(api->isApiLoaded());
    EXPECT_TRUE(PulseAudioDynamicLibrary::getInstance().isBound());
    EXPECT_EQ(sent, (std::vector<std::string>{"op 5664 [44100,48000,88200,96000,176400,192000]",
                                              "op 5653 512 128 2048 64 false", "set 3471=0", "set 3472=2"}));
    // Loading reports the device's abilities but does not make a master device.
    EXPECT_EQ(api->getMasterAudioIoDevice(), nullptr);

    // Without a device there is nothing to report, and loading again does not load twice.
    SmartPtr<PulseAudioHostApi> bare = hostApiWith(nullptr);
    EXPECT_EQ(messageOf([&] { bare->loadApi(); }), "no exception");
    EXPECT_TRUE(bare->isApiLoaded());
    EXPECT_EQ(sentBy(bare.get(), [&] { bare->getSelectableDevices(); }), std::vector<std::string>{});
}

TEST(PulseAudioHostApiTest, ALibraryWithoutTheFunctionsIsClosedAgainAndStaysUnbound) {
    // The C library has none of the client's functions.
    PulseAudioDynamicLibrary library;
    std::string message;
    try {
        // The C library can be opened, so the failure comes from the symbol lookup and not from a
        // missing file. Using a local object keeps the failed load away from the shared instance.
        library.load(String("libc.so.6"));
    } catch (base::core::IOException const& e) {
        message = modeltest::text(e.getMessage());
    }
    // A result of 0 from rfind with position 0 means "starts with", which leaves the rest of the
    // loader's text free. If load threw nothing, the message would be empty and this would fail.
    EXPECT_EQ(message.rfind("Could not find symbol with name pa_mainloop_api_once", 0), 0u) << message;
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(library.isBound());
}

TEST(PulseAudioHostApiTest, TheDeviceTakesRateAndBlockSizeFromTheModelDevice) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        double selectedRate;
        int32_t selectedBlock;
        int32_t preferredBlock;
        double usedRate;
        int usedBlock;
        // Both lengths are in bytes. A stereo float frame takes 8, so a block of 256 frames gives
        // a request of 256 * 8 = 2048 and a target of two blocks, 4096.
        uint32_t targetLength;
        uint32_t minimumRequest;
    } const cases[] = {
        {0, 0, 512, 44100, 512, 8192, 4096},
        {48000.9, 256, 512, 48000, 256, 4096, 2048},
        {96000, 128, 0, 96000, 128, 2048, 1024},
        {nan, 2048, 512, 44100, 2048, 32768, 16384},
        {-48000, 64, 512, 44100, 64, 1024, 512},
    };
    // A selected block of 0 falls back to the preferred one, as 0 and 512 give 512. A rate of
    // zero, below zero or NaN becomes 44100, and a fraction is cut off, so 48000.9 is used as
    // 48000.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.selectedRate);
        SmartPtr<AudioIoDevice> model = modelDevice(c.selectedRate, c.selectedBlock, c.preferredBlock);
        SmartPtr<PulseAudioHostApi> api = hostApiWith(model.get());
        SmartPtr<engine::IoDevice> created = api->createDeviceInstance(0);
        // The cast pointer is only borrowed; `created` keeps the device alive for the rest of the
        // pass.
        auto* device = dynamic_cast<PulseAudioHostApiIoDevice*>(created.get());
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->isOpen());
        EXPECT_EQ(device->getOpenState(), PulseAudioHostApiIoDevice::CREATED);
        EXPECT_EQ(device->getUsedSampleRate(), c.usedRate);
        EXPECT_EQ(device->getUsedBlockSize(), c.usedBlock);
        pulse::BufferAttributes const& attributes = device->getBufferAttributes();
        // All bits set is PulseAudio's way of leaving a value to the server, used here for the
        // maximum length and the prebuffering.
        EXPECT_EQ(attributes.maxlength, 0xFFFFFFFFu);
        EXPECT_EQ(attributes.tlength, c.targetLength);
        EXPECT_EQ(attributes.prebuf, 0xFFFFFFFFu);
        EXPECT_EQ(attributes.minreq, c.minimumRequest);
        EXPECT_EQ(attributes.fragsize, c.minimumRequest);
    }
}

TEST(PulseAudioHostApiTest, TheDeviceDescribesItselfAsStereoPulseAudioOutput) {
    SmartPtr<AudioIoDevice> model = modelDevice(48000, 512, 512);
    SmartPtr<PulseAudioHostApiIoDevice> device(new PulseAudioHostApiIoDevice(model.get()));
    EXPECT_TRUE(device->isRealTime());
    EXPECT_EQ(device->getIoDeviceType(), 6);
    EXPECT_EQ(device->getIoDeviceId(), String("pulseaudio"));
    EXPECT_EQ(device->getIoDeviceFriendlyName(), String("pulseaudio"));
    EXPECT_EQ(device->getInputChannelCount(), 0);
    EXPECT_EQ(device->getOutputChannelCount(), 2);
    // True even though the device reports no inputs at all.
    EXPECT_TRUE(device->isInputPhysical(0));
    EXPECT_EQ(device->getInputLatencyInSamples(0), 0);
    // Latency stays 0 until the device is open, since the figure comes from the server.
    EXPECT_EQ(device->getOutputLatencyInSamples(), 0);
}

TEST(PulseAudioHostApiTest, WithoutAModelDeviceThereIsNoDevice) {
    SmartPtr<PulseAudioHostApi> api = hostApiWith(nullptr);
    // The missing device is reported by an exception, not by a null result.
    EXPECT_EQ(messageOf([&] { api->createDeviceInstance(0); }), "No device selected.");
}

TEST(PulseAudioHostApiTest, AClosedDeviceRefusesToStartAndIgnoresStopAndClose) {
    SmartPtr<AudioIoDevice> model = modelDevice(48000, 512, 512);
    SmartPtr<PulseAudioHostApiIoDevice> device(new PulseAudioHostApiIoDevice(model.get()));
    // Starting throws, while stopping and closing do nothing, so cleanup code may call both on a
    // device that was never opened.
    EXPECT_EQ(messageOf([&] { device->startProcessing(); }), "Device is not open");
    EXPECT_EQ(messageOf([&] { device->stopProcessing(); }), "no exception");
    EXPECT_EQ(messageOf([&] { device->close(); }), "no exception");
    EXPECT_FALSE(device->isOpen());
}

TEST(PulseAudioHostApiTest, OpeningNeedsTheLibraryAndABlock) {
    SmartPtr<AudioIoDevice> model = modelDevice(48000, 512, 512);
    PulseAudioDynamicLibrary unloaded;
    // The second argument replaces the library the device would otherwise use, so the result does
    // not depend on whether an earlier test loaded the shared one.
    SmartPtr<PulseAudioHostApiIoDevice> withoutLibrary(new PulseAudioHostApiIoDevice(model.get(), unloaded));
    EXPECT_EQ(messageOf([&] { withoutLibrary->open(); }), "PulseAudio library is not loaded");
    EXPECT_FALSE(withoutLibrary->isOpen());

    // Neither a selected nor a preferred block size: no block to ask the server for.
    PulseAudioDynamicLibrary::getInstance().loadLibrary();
    SmartPtr<AudioIoDevice> blockless = modelDevice(48000, 0, 0);
    SmartPtr<PulseAudioHostApiIoDevice> withoutBlock(new PulseAudioHostApiIoDevice(blockless.get()));
    // No server is started here, so the block size has to be refused before a connection is tried.
    EXPECT_EQ(messageOf([&] { withoutBlock->open(); }), "Unsupported block size: 0");
    EXPECT_FALSE(withoutBlock->isOpen());
}

TEST(PulseAudioHostApiTest, LatencyIsRoundedUpToWholeFrames) {
    // Frames are rate * latency / 1000000, rounded up: 48000 * 10001 gives 480.048 and so 481,
    // while 44100 * 10000 is exactly 441 and stays. A rate of 0 gives 0 frames.
    struct {
        int rate;
        pulse::Microseconds latency;
        int frames;
    } const cases[] = {
        {48000, 10000, 480}, {48000, 10001, 481}, {44100, 0, 0},
        {44100, 1, 1},       {44100, 10000, 441}, {192000, 1000000, 192000},
        {0, 10000, 0},
    };
    // The row of 192000 Hz and one second guards against overflow, as its product of 192000000000
    // does not fit in 32 bits.
    for (auto const& c : cases)
        EXPECT_EQ(PulseAudioHostApiIoDevice::latencyInFrames(c.rate, c.latency), c.frames)
            << c.rate << " Hz, " << c.latency << " us";
}

} // namespace

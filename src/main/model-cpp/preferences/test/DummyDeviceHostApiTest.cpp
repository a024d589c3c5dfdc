// The dummy host API: the devices it offers, the metadata it reports for each, and the device it makes
// from the application's selection.
#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/DummyAudioHostApiClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "pindra/core/RelationshipDefinition.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApi.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using hostapitest::allocated;
using hostapitest::sentBy;
using namespace mvr::preferences;

// Stands for the application's selection. The values are written straight onto the object without
// any check, so a test can select rates and block sizes that no device would offer.
SmartPtr<AudioIoDevice> modelDevice(char const* identifier, double rate = 48000, int32_t blockSize = 512) {
    modeltest::registeredModel();
    SmartPtr<AudioIoDevice> device = allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
    AudioIoDeviceClass::getInstance()->getIdentifierAttributeDefinition()->doSetValue(device.get(),
                                                                                     String(identifier));
    device->doSetSelectedSampleRate(rate);
    device->doSetSelectedBlockSize(blockSize);
    return device;
}

// With a null device the relationship keeps its default, which is how the tests get a host API
// without a selection.
SmartPtr<DummyAudioHostApi> hostApiSelecting(AudioIoDevice* device) {
    modeltest::registeredModel();
    SmartPtr<DummyAudioHostApi> api = allocated<DummyAudioHostApi>(DummyAudioHostApiClass::getInstance());
    if (device)
        DummyAudioHostApiClass::getInstance()->getSelectedAudioDeviceRelationshipDefinition()->doSetValue(api.get(),
                                                                                                          device);
    return api;
}

// Goes through createDeviceInstance, so the identifier, rate and block size reach the device the
// way a real selection does. The expectation does not stop the test, and a device of another type
// comes back as null; the table tests therefore assert the pointer before they use it.
SmartPtr<DummyAudioHostApiIoDevice> createdFor(AudioIoDevice* selected) {
    SmartPtr<DummyAudioHostApi> api = hostApiSelecting(selected);
    SmartPtr<engine::IoDevice> device = api->createDeviceInstance(0);
    auto* dummy = dynamic_cast<DummyAudioHostApiIoDevice*>(device.get());
    EXPECT_NE(dummy, nullptr);
    return SmartPtr<DummyAudioHostApiIoDevice>(dummy);
}

// Turns the outcome into a string, so that success and failure can be compared in the same way and
// share one table column. Only IOException is caught; any other exception leaves the helper and
// fails the test.
std::string messageOf(std::function<void()> const& action) {
    try {
        action();
    } catch (base::core::IOException const& e) {
        return modeltest::text(e.getMessage());
    }
    return "no exception";
}

// The host API is itself the replica root here, because the offers are its own requests. The whole
// list is compared, so a changed order, a missing device or an extra request before or after the
// offers fails.
TEST(DummyDeviceHostApiTest, ThirteenDevicesAreOfferedInOrderWithoutFraming) {
    SmartPtr<DummyAudioHostApi> api = hostApiSelecting(nullptr);
    std::vector<std::string> sent = sentBy(api.get(), [&] { api->getSelectableDevices(); });
    // Each pair is the shown name and the identifier. The identifier is what the later tests
    // select by, so the two must not be swapped.
    char const* const names[][2] = {
        {"Real-Time", "real-time"},
        {"4X Real-Time", "real-time-4x"},
        {"Testing", "testing"},
        {"Error On Open", "error-on-open"},
        {"Error On Start Processing", "error-on-start-processing"},
        {"2x2", "IO2x2"},
        {"4x4", "IO4x4"},
        {"6x6", "IO6x6"},
        {"8x8", "IO8x8"},
        {"10x10", "IO10x10"},
        {"12x12", "IO12x12"},
        {"12x16", "IO12x16"},
        {"14x14", "IO14x14"},
    };
    std::vector<std::string> expected;
    for (auto const& name : names)
        expected.push_back(std::string("op 5647 \"") + name[0] + "\" \"" + name[1] +
                           "\" mavro_preferences.selectable_audio_device_state:0 \"\" \"\" \"\"");
    EXPECT_EQ(sent, expected);
}

// The identifier is matched exactly, including case: "IO12x16" gives 12 inputs and 16 outputs,
// while "io2x2" and unknown texts fall back to 16 of each.
TEST(DummyDeviceHostApiTest, MetadataGivesTheChannelCountsOfTheIdentifier) {
    struct {
        char const* identifier;
        int inputs;
        int outputs;
    } const cases[] = {
        {"real-time", 16, 16}, {"error-on-open", 16, 16}, {"IO2x2", 2, 2},         {"IO10x10", 10, 10},
        {"IO12x16", 12, 16},   {"IO14x14", 14, 14},       {"something-else", 16, 16}, {"io2x2", 16, 16},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.identifier);
        SmartPtr<AudioIoDevice> device = modelDevice(c.identifier);
        // Latencies from an earlier probe, so that resetting them is a change that travels.
        device->doSetActiveInputLatency(64);
        device->doSetActiveOutputLatency(128);
        SmartPtr<DummyAudioHostApi> api = hostApiSelecting(nullptr);
        // The device is the root this time, not the host API, since the metadata is written to the
        // device and the requests come from there. The rates run up to 32 times the base rates: 32
        // x 44100 = 1411200 and 32 x 48000 = 1536000.
        std::vector<std::string> sent = sentBy(device.get(), [&] { api->updateDeviceMetadata(device.get()); });
        // The reduction buffer sends the operations first and then the attribute changes.
        EXPECT_EQ(sent, (std::vector<std::string>{
                            "op 5664 [44100,48000,88200,96000,176400,192000,352800,384000,705600,768000,1411200,"
                            "1536000]",
                            "op 5653 256 8 2048 1 false", "set 3471=" + std::to_string(c.inputs),
                            "set 3472=" + std::to_string(c.outputs), "set 5761=0", "set 5762=0"}));
        // The requests show what the application is told; these check that the local object holds
        // the same values.
        EXPECT_EQ(device->getInputCount(), c.inputs);
        EXPECT_EQ(device->getOutputCount(), c.outputs);
        EXPECT_EQ(device->getActiveInputLatency(), 0);
        EXPECT_EQ(device->getActiveOutputLatency(), 0);
    }
}

// Each special identifier switches on its own behaviour, and the others give a device that is not
// real-time, has speed 1 and raises no error. "Real-Time" is the shown name and not an identifier,
// so it gets that plain device too.
TEST(DummyDeviceHostApiTest, TheSelectedIdentifierConfiguresTheDevice) {
    struct {
        char const* identifier;
        bool realTime;
        double speed;
        bool errorOnOpen;
        bool errorOnStart;
    } const cases[] = {
        {"real-time", true, 1, false, false},
        {"real-time-4x", true, 4, false, false},
        {"testing", false, 1, false, false},
        {"error-on-open", false, 1, true, false},
        {"error-on-start-processing", false, 1, false, true},
        {"IO8x8", false, 1, false, false},
        {"Real-Time", false, 1, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.identifier);
        // Both values differ from the helper's defaults of 48000 and 512, so the checks below
        // prove that they come from the selection.
        SmartPtr<AudioIoDevice> selected = modelDevice(c.identifier, 96000, 128);
        SmartPtr<DummyAudioHostApiIoDevice> device = createdFor(selected.get());
        ASSERT_NE(device.get(), nullptr);
        EXPECT_EQ(device->isRealTime(), c.realTime);
        EXPECT_EQ(device->getSpeed(), c.speed);
        EXPECT_EQ(device->getShouldSimulateErrorOnOpen(), c.errorOnOpen);
        EXPECT_EQ(device->getShouldSimulateErrorOnStartProcessing(), c.errorOnStart);
        // Creating a device does not open it; that takes a separate call to open.
        EXPECT_FALSE(device->isOpen());
        EXPECT_EQ(device->getUsedSampleRate(), 96000.0);
        EXPECT_EQ(device->getUsedBlockSize(), 128);
        // Every dummy device shows the engine all 16 channels, whatever its metadata says.
        EXPECT_EQ(device->getInputChannelCount(), 16);
        EXPECT_EQ(device->getOutputChannelCount(), 16);
    }
}

// Covers three points of failure in the order a caller meets them: creating the device without a
// selection, opening it, and starting it.
TEST(DummyDeviceHostApiTest, TheErrorDevicesFailWithTheirTexts) {
    SmartPtr<DummyAudioHostApi> none = hostApiSelecting(nullptr);
    EXPECT_EQ(messageOf([&] { none->createDeviceInstance(0); }), "No device selected.");

    SmartPtr<AudioIoDevice> failsOpening = modelDevice("error-on-open");
    SmartPtr<DummyAudioHostApiIoDevice> opening = createdFor(failsOpening.get());
    EXPECT_EQ(messageOf([&] { opening->open(); }), "Dummy error opening device");
    // A failed open must leave the device closed.
    EXPECT_FALSE(opening->isOpen());

    SmartPtr<AudioIoDevice> failsStarting = modelDevice("error-on-start-processing");
    SmartPtr<DummyAudioHostApiIoDevice> starting = createdFor(failsStarting.get());
    // This device has to open normally, otherwise the start error would never be reached.
    EXPECT_EQ(messageOf([&] { starting->open(); }), "no exception");
    EXPECT_TRUE(starting->isOpen());
    EXPECT_EQ(messageOf([&] { starting->startProcessing(); }), "Dummy error starting processing");
    // The failed start leaves the device open, so the test still winds it down, stopping before
    // closing.
    starting->stopProcessing();
    starting->close();
}

// Two stages are checked. The device cuts the rate to whole hertz and replaces what it cannot use:
// 48000.9 becomes 48000, 44099 becomes 44100, and a block of 15 becomes 256. The engine then
// judges the result, so a block of 16 passes the device and is refused by the engine.
TEST(DummyDeviceHostApiTest, TheSelectedRateIsTruncatedAndCheckedByTheEngineAfterwards) {
    // Neither NaN nor 1e300 fits an int, and C++ leaves such a conversion undefined. Their rows
    // require the fallback of 44100 instead.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        double selectedRate;
        int32_t selectedBlock;
        double usedRate;
        int usedBlock;
        char const* engineCheck;
    } const cases[] = {
        {48000.9, 256, 48000, 256, "no exception"},
        {22050, 8, 44100, 256, "no exception"},
        {44099, 15, 44100, 256, "no exception"},
        {44100, 16, 44100, 16, "Unsupported block size: 16 is not in the range 32 to 2048"},
        // The device runs at any rate from 44100 Hz on; the engine refuses what is no multiple.
        {50000, 256, 50000, 256, "Unsupported sample rate: 50000 must be a multiple of 44100Hz or 48000Hz"},
        {nan, 256, 44100, 256, "no exception"},
        {1e300, 256, 44100, 256, "no exception"},
        {-96000, -1, 44100, 256, "no exception"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.selectedRate);
        SmartPtr<AudioIoDevice> selected = modelDevice("real-time", c.selectedRate, c.selectedBlock);
        SmartPtr<DummyAudioHostApiIoDevice> device = createdFor(selected.get());
        ASSERT_NE(device.get(), nullptr);
        EXPECT_EQ(device->getUsedSampleRate(), c.usedRate);
        EXPECT_EQ(device->getUsedBlockSize(), c.usedBlock);
        EXPECT_EQ(messageOf([&] {
                      // The used rate is a double but the check takes an int. The expected rates
                      // are already whole, so rounding changes none of them.
                      engine::core::checkSampleRateAndBlockSize(int(std::lround(device->getUsedSampleRate())),
                                                                device->getUsedBlockSize());
                  }),
                  c.engineCheck);
    }
}

} // namespace

// The host-API framework as the application sees it: the sample rates and block sizes a device reports
// after the engine's filter, the devices the host APIs without a device here answer with, and the
// engine's internal chunk size for a device block.
#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/AsioAudioHostApiClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/CoreAudioHostApiClass.h"
#include "model-gen/mavro_preferences/WasapiAudioHostApiClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/AsioAudioHostApi.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/CoreAudioHostApi.h"
#include "src/main/model-cpp/preferences/WasapiAudioHostApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using hostapitest::allocated;
using hostapitest::sentBy;
using namespace mvr::preferences;

TEST(AudioHostApiFrameworkTest, ADeviceReportsOnlyTheBlockSizesTheEngineRuns) {
    modeltest::registeredModel();
    struct {
        int32_t preferred;
        std::vector<int32_t> sizes;
        char const* sent;
    } const cases[] = {
        // A supported preferred size stays even when the list does not hold it.
        {100, {16, 64, 128, 256, 512, 1024, 1536, 2049}, "op 5663 100 [64,128,256,512,1024,1536]"},
        // 1025 = 5 x 205 has an internal chunk size; the prime 1031 has none.
        {1025, {64, 128, 512, 1024}, "op 5663 1025 [64,128,512,1024]"},
        {1031, {64, 128, 512, 1024}, "op 5663 512 [64,128,512,1024]"},
        {4000, {}, "op 5663 256 []"},
        {1031, {64, 128}, "op 5663 128 [64,128]"},
        {16, {2048, 4096, 8}, "op 5663 2048 [2048]"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.preferred);
        SmartPtr<AudioIoDevice> device = allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
        std::vector<std::string> sent = sentBy(device.get(), [&] { device->setSupportedBlockSizes(c.preferred, c.sizes); });
        EXPECT_EQ(sent, std::vector<std::string>{c.sent});
    }
}

TEST(AudioHostApiFrameworkTest, ADeviceReportsOnlyRatesThatAreMultiplesOf44100Or48000) {
    modeltest::registeredModel();
    SmartPtr<AudioIoDevice> device = allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
    std::vector<std::string> sent = sentBy(device.get(), [&] {
        device->setSupportedSampleRates({22050, 44100, 48000, 88200, 96000, 176400, 192000, 32000});
        device->setSupportedSampleRates({});
    });
    EXPECT_EQ(sent, (std::vector<std::string>{"op 5664 [44100,48000,88200,96000,176400,192000]", "op 5664 []"}));
}

TEST(AudioHostApiFrameworkTest, HostApisWithoutADeviceHereAnswerNoneOrFail) {
    modeltest::registeredModel();
    SmartPtr<AsioAudioHostApi> asio = allocated<AsioAudioHostApi>(AsioAudioHostApiClass::getInstance());
    SmartPtr<CoreAudioHostApi> core = allocated<CoreAudioHostApi>(CoreAudioHostApiClass::getInstance());
    SmartPtr<WasapiAudioHostApi> wasapi = allocated<WasapiAudioHostApi>(WasapiAudioHostApiClass::getInstance());
    asio->loadApi();
    EXPECT_TRUE(asio->isApiLoaded());
    EXPECT_EQ(asio->createDeviceInstance(0).get(), nullptr);
    EXPECT_EQ(core->createDeviceInstance(0).get(), nullptr);
    // It never loads, so asking it for a device is an error and not a silent "no device".
    wasapi->loadApi();
    try {
        wasapi->createDeviceInstance(0);
        ADD_FAILURE() << "no exception";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(modeltest::text(e.getMessage()), "Internal error: API not loaded.");
    }
}

TEST(AudioHostApiFrameworkTest, TheInternalChunkIsTheBlockOrItsSmallestFittingDivision) {
    struct {
        int block;
        int chunk;
    } const cases[] = {{32, 32}, {256, 256}, {1024, 1024}, {1025, 205}, {1536, 768}, {2048, 1024}, {3000, 1000}};
    for (auto const& c : cases)
        EXPECT_EQ(AudioHostApi::getInternalBufferSizeToUse(c.block), c.chunk) << c.block;
    for (int block : {16, 1031, 0}) {
        try {
            AudioHostApi::getInternalBufferSizeToUse(block);
            ADD_FAILURE() << block;
        } catch (base::core::IOException const& e) {
            EXPECT_EQ(modeltest::text(e.getMessage()),
                      "Could not find a suitable internal buffer size for buffer size: " + std::to_string(block));
        }
    }
}

} // namespace

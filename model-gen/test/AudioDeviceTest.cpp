// The audio device model: which sample rates and block sizes reach the application, the wire form of the
// plain and the JACK device, and the checks a read applies to them.
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/ConnectableAudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/JackAudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/MissingPropertyException.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/test/ScriptedObjectInput.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDeviceConnection.h"
#include "src/main/model-cpp/preferences/jack/JackAudioIoDevice.h"
#include "src/main/model-cpp/preferences/UserDefinedAudioBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using mvr::preferences::AudioIoDevice;
using pindra::core::ModelObject;
using pindra::io::ClassIdentifier;
using pindra::io::PropertyIdentifier;
using pindra::test::ScriptedObjectInput;
using pindra::test::Token;

using Bytes = std::vector<unsigned char>;

// `sent` is what the filter should leave of `given`. Order and duplicates count: {96000, 44100,
// 96000} comes back unchanged.
struct RateCase {
    std::vector<double> given;
    std::vector<double> sent;
};

// The cases fit one rule: the rate, truncated to an integer, has to be a positive multiple of
// 44100 or 48000. So 176400 = 4 * 44100 and 192000 = 4 * 48000 stay, while 22050, 32000 and 100000
// go. Near the top of int32, 2147472000 = 44739 * 48000 is kept, 2147483647 is no multiple, and
// 2147483648 no longer fits.
TEST(AudioDeviceFilterTest, OnlyRatesTheEngineRunsAtAreReported) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    RateCase const cases[] = {
        {{22050, 44100, 48000, 96000, 100000}, {44100, 48000, 96000}},
        // The multiple rule looks at the truncation; the rate itself passes unchanged.
        {{44100.7, 48000.9}, {44100.7, 48000.9}},
        {{88200, 176400, 192000, 32000}, {88200, 176400, 192000}},
        {{96000, 44100, 96000}, {96000, 44100, 96000}},
        {{}, {}},
        // Nothing to truncate or a truncation outside int32: refused before the multiple rule, which would
        // otherwise take 0, negative multiples and whatever an out-of-range conversion yields.
        {{0.0, -0.0, 0.5, -44100, -48000}, {}},
        {{nan, inf, -inf, 4294967296.0 * 44100, 1e300, 44100}, {44100}},
        {{2147483647.0, 2147483648.0, 2147472000.0}, {2147472000.0}},
    };
    for (RateCase const& c : cases) {
        std::vector<double> sent = AudioIoDevice::filterSampleRates(c.given);
        // The sizes have to agree before the loop, which uses the index of `sent` to read the
        // expected list as well.
        ASSERT_EQ(sent.size(), c.sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i], c.sent[i]) << i;
    }
}

// The accepted range is 32 to 2048, both ends included, so 16, 31, 2049 and 4096 go. Above 1024 a
// size also needs a small prime factor: 1536 = 2 * 768 and 1025 = 5 * 205 pass, while 2047 = 23 *
// 89 does not, so 5 still counts as small and 23 no longer does.
TEST(AudioDeviceFilterTest, BlockSizesOutsideTheEnginesRangeOrWithoutASmallFactorAreDropped) {
    EXPECT_EQ(AudioIoDevice::filterBlockSizes({16, 32, 64, 1000, 1031, 1536, 2048, 4096}),
              (std::vector<int32_t>{32, 64, 1000, 1536, 2048}));
    // 1025 = 5 * 205, 2047 = 23 * 89, 1033 is prime, 1039 is prime; 1024 and below need no factor.
    EXPECT_EQ(AudioIoDevice::filterBlockSizes({31, 33, 1023, 1024, 1025, 1033, 1039, 2047, 2049, -64, 0}),
              (std::vector<int32_t>{33, 1023, 1024, 1025}));
    EXPECT_EQ(AudioIoDevice::filterBlockSizes({}), std::vector<int32_t>{});
}

// `kept` is the list that is left after filtering, in the order the device gave it, and `sent` is
// the preferred size that should be reported.
struct PreferredCase {
    int32_t preferred;
    std::vector<int32_t> kept;
    int32_t sent;
};

// A preferred size that is acceptable by itself is returned even if the list lacks it, as with
// 1536 and {64}. Otherwise the cases fit a walk that keeps the largest size so far and stops once
// that is 256: {64, 128, 256, 512} gives 256, but {1024, 512, 256, 128} gives 1024. An empty list
// gives 256, so the order of the list matters.
TEST(AudioDeviceFilterTest, AnUnsupportedPreferredSizeIsReplacedFromTheKeptList) {
    PreferredCase const cases[] = {
        {1031, {64, 128, 256, 512}, 256},
        {1031, {64, 128}, 128},
        {1031, {}, 256},
        {1031, {512, 128, 1024}, 1024},
        {1031, {1024, 512, 256, 128}, 1024},
        {1536, {64}, 1536},
        {2049, {2048}, 2048},
        {16, {32, 256, 300}, 256},
        {256, {}, 256},
    };
    for (PreferredCase const& c : cases)
        EXPECT_EQ(AudioIoDevice::choosePreferredBlockSize(c.preferred, c.kept), c.sent) << c.preferred;
}

// Gives the object's wire form. The tests below compare it with the bytes the object was read
// from, so a member that is lost, added or altered on the way shows up as a difference.
Bytes bytesOf(ModelObject const* object) {
    Bytes bytes;
    object->asByteArray(bytes, pindra::core::WriteOptions::DEFAULT);
    return bytes;
}

// The tail that both device fixtures share after the channel counts: 48000.0, 512, 256, offset, the input
// buses (one stereo bus "In" on channels 0 and 1), no output buses, no cue destinations, solo as cue,
// no mono preview, driver timing overridden.
Bytes deviceTail(Bytes offset) {
    Bytes tail = {0x40, 0xE7, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
    // The offset is spliced in here because it is the one member the fixtures vary. Callers pass
    // exactly four bytes; with another length, everything after it would be read from the wrong
    // place.
    tail.insert(tail.end(), offset.begin(), offset.end());
    Bytes rest = {
        0x00, 0x00, 0x02, 0xD5, 0x00, 0x00, 0x00, 0x02, 'I', 'n', 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x03,
        0x00, 0x00, 0x00, 0x03,
        0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x01};
    tail.insert(tail.end(), rest.begin(), rest.end());
    return tail;
}

// Puts the head of a plain device in front of the shared tail. The head ends with the two channel
// counts, which the JACK test leaves out of the head it builds for itself.
Bytes audioIoDeviceBytes(Bytes offset) {
    Bytes bytes = {0x00, 0x00, 0x02, 0xD4, 0x00, 0x00, 0x00, 0x03, 'd', 'e', 'v', 0x00, 0x00, 0x00, 0x04,
                   'h', 'w', ':', '1', 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08};
    Bytes tail = deviceTail(offset);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(AudioDeviceWireTest, APlainDeviceTravelsWithItsChannelCountsAndWithoutItsTransientMembers) {
    pindra::core::Model* model = modeltest::registeredModel();
    Bytes const bytes = audioIoDeviceBytes({0xFF, 0xFF, 0xF8, 0x00});
    // The bytes hold no transient members, so the read is told to expect the non-transient ones.
    // The same option is used for every byte read in this file.
    SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* device = dynamic_cast<AudioIoDevice*>(read.get());
    ASSERT_NE(device, nullptr);
    // The cast above would also accept a subclass; this check makes sure the object is a plain
    // device.
    EXPECT_EQ(read->getDefinition(), mvr::preferences::AudioIoDeviceClass::getInstance());
    EXPECT_EQ(device->getName(), String("dev"));
    EXPECT_EQ(device->getIdentifier(), String("hw:1"));
    EXPECT_EQ(device->getInputCount(), 2);
    EXPECT_EQ(device->getOutputCount(), 8);
    EXPECT_EQ(device->getSelectedSampleRate(), 48000.0);
    EXPECT_EQ(device->getSelectedBlockSize(), 512);
    EXPECT_EQ(device->getPreferredBlockSize(), 256);
    EXPECT_EQ(device->getRecordingCorrectionOffset(), -2048);
    // Stops the test if the bus is missing, because the next line fetches the bus at index 0 and
    // the checks after it use the result.
    ASSERT_EQ(device->getUserDefinedAudioInputBusCount(), 1u);
    mvr::preferences::UserDefinedAudioBus* bus = device->getUserDefinedAudioInputBusAt(0);
    EXPECT_EQ(bus->getName(), String("In"));
    EXPECT_EQ(bus->getBusType(), mvr::preferences::PreferencesAudioBusType::STEREO);
    EXPECT_EQ(bus->getChannelMapping(), (Bytes{0, 1}));
    EXPECT_EQ(device->getUserDefinedAudioOutputBusCount(), 0u);
    EXPECT_EQ(device->getCueAndPreviewDestination(), nullptr);
    EXPECT_TRUE(device->getSoloAsCue());
    EXPECT_FALSE(device->getMonoPreview());
    EXPECT_TRUE(device->getOverrideDriverTiming());
    // Transient members start at their defaults.
    EXPECT_FALSE(device->getHasAudioOutputDevices());
    EXPECT_EQ(device->getActiveInputLatency(), 0);
    EXPECT_FALSE(device->getWantsPowerOfTwoBlockSize());
    // Writing the object again has to give the bytes it came from. This also shows that the
    // transient members checked above are not written.
    EXPECT_EQ(bytesOf(read.get()), bytes);
}

TEST(AudioDeviceWireTest, AJackDeviceCarriesNoChannelCountsButItsConnections) {
    pindra::core::Model* model = modeltest::registeredModel();
    // The head ends with an empty identifier, and the tail follows at once. Where a plain device
    // has its input and output counts, this one has nothing.
    Bytes bytes = {0x00, 0x00, 0x06, 0x54, 0x00, 0x00, 0x00, 0x04, 'j', 'a', 'c', 'k', 0x00, 0x00, 0x00, 0x00};
    Bytes tail = deviceTail({0x00, 0x00, 0x08, 0x00});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    // No input connections; one output connection: channel 1 to "system:playback_2".
    Bytes connections = {0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x06, 0x51, 0x00, 0x00, 0x00, 0x01,
                         0x00, 0x00, 0x00, 0x06, 's', 'y', 's', 't', 'e', 'm',
                         0x00, 0x00, 0x00, 0x0A, 'p', 'l', 'a', 'y', 'b', 'a', 'c', 'k', '_', '2',
                         0x00, 0x00, 0x00, 0x03};
    bytes.insert(bytes.end(), connections.begin(), connections.end());

    SmartPtr<ModelObject> read = model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    auto* device = dynamic_cast<mvr::preferences::JackAudioIoDevice*>(read.get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getName(), String("jack"));
    EXPECT_EQ(device->getIdentifier(), String(""));
    // Both counts are 0 because the bytes do not carry them, so they stay at their defaults.
    EXPECT_EQ(device->getInputCount(), 0);
    EXPECT_EQ(device->getOutputCount(), 0);
    EXPECT_EQ(device->getRecordingCorrectionOffset(), 2048);
    EXPECT_EQ(device->getAudioInputConnectionCount(), 0u);
    ASSERT_EQ(device->getAudioOutputConnectionCount(), 1u);
    mvr::preferences::AudioIoDeviceConnection* connection = device->getAudioOutputConnectionAt(0);
    EXPECT_EQ(connection->getChannel(), 1);
    EXPECT_EQ(connection->getClientName(), String("system"));
    EXPECT_EQ(connection->getPortName(), String("playback_2"));
    EXPECT_EQ(bytesOf(read.get()), bytes);

    // The counts stay ordinary members that change: only their travel with the object differs.
    device->setInputCount(4);
    EXPECT_EQ(device->getInputCount(), 4);
    // An input count of 4 changes nothing in the bytes, so the member is skipped when a JACK
    // device is written.
    EXPECT_EQ(bytesOf(read.get()), bytes);
    auto* definition = mvr::preferences::JackAudioIoDeviceClass::getInstance();
    // The same two members are transient in the JACK definition, while the input count of the
    // plain definition is not. The answer depends on which class's definition is asked, so a
    // change to one of them has to keep this difference.
    EXPECT_TRUE(definition->getInputCountAttributeDefinition()->isTransient());
    EXPECT_TRUE(definition->getOutputCountAttributeDefinition()->isTransient());
    EXPECT_FALSE(mvr::preferences::AudioIoDeviceClass::getInstance()->getInputCountAttributeDefinition()->isTransient());
}

// The limits themselves are accepted: 2048 and -2048 are read, and one step further in either
// direction throws.
TEST(AudioDeviceWireTest, ARecordingCorrectionOffsetBeyond2048FailsTheRead) {
    pindra::core::Model* model = modeltest::registeredModel();
    struct {
        Bytes offset;
        bool accepted;
    } const cases[] = {
        {{0x00, 0x00, 0x08, 0x00}, true},   // 2048
        {{0xFF, 0xFF, 0xF8, 0x00}, true},   // -2048
        {{0x00, 0x00, 0x08, 0x01}, false},  // 2049
        {{0xFF, 0xFF, 0xF7, 0xFF}, false},  // -2049
    };
    for (auto const& c : cases) {
        // Apart from the offset, the bytes equal those of the plain device test, which reads them
        // successfully, so a refusal can come from the offset alone.
        Bytes bytes = audioIoDeviceBytes(c.offset);
        if (c.accepted) {
            EXPECT_NO_THROW(model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES));
        } else {
            EXPECT_THROW(model->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES),
                         pindra::core::ValueOutOfRangeException);
        }
    }
}

// Adds one complete property: its identifier and type, the value, and the closing token. Without
// the closing token the next property would begin inside this one.
void int32Property(ScriptedObjectInput& in, char const* name, int32_t id, int32_t value) {
    in.property(PropertyIdentifier(String(name), id), &pindra::io::gInt32).add(Token::number(Token::INT32, value));
    in.add(Token::of(Token::PROPERTY_END));
}

TEST(AudioDeviceWireTest, ADeviceReadWithoutItsNameFails) {
    pindra::core::Model* model = modeltest::registeredModel();
    ScriptedObjectInput in;
    in.add(Token::objectBegin(ClassIdentifier(724)));
    // Both counts are supplied here as well as in the second half of the test, so the name is the
    // one difference between the read that fails and the read that succeeds.
    int32Property(in, "input_count", 3471, 2);
    int32Property(in, "output_count", 3472, 2);
    in.add(Token::of(Token::OBJECT_END));
    EXPECT_THROW(model->readObject(&in), pindra::core::MissingPropertyException);

    // With the name, every other member takes its default.
    ScriptedObjectInput named;
    named.add(Token::objectBegin(ClassIdentifier(724)));
    named.property(PropertyIdentifier(String("name"), 3431), &pindra::io::gString)
        .add(Token::string(Token::STRING, String("dev")));
    named.add(Token::of(Token::PROPERTY_END));
    int32Property(named, "input_count", 3471, 2);
    int32Property(named, "output_count", 3472, 2);
    named.add(Token::of(Token::OBJECT_END));
    // This read goes without the name check failing, and the members that were left out come back
    // with defaults: an empty identifier, a preferred size of 256 and a selected rate of 0.0.
    SmartPtr<ModelObject> read = model->readObject(&named);
    auto* device = dynamic_cast<AudioIoDevice*>(read.get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getIdentifier(), String(""));
    EXPECT_EQ(device->getPreferredBlockSize(), 256);
    EXPECT_EQ(device->getSelectedSampleRate(), 0.0);
}

} // namespace

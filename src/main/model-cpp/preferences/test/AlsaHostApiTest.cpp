// The ALSA host API: the endpoints it lists for the cards of the machine, what probing a device reports
// to the application, what loading does to a selection that cannot be probed, and the device it makes.
#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/AlsaAudioHostApiClass.h"
#include "model-gen/mavro_preferences/IoDeviceClass.h"
#include "src/main/model-cpp/preferences/test/AlsaTestSupport.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/model-cpp/preferences/alsa/AlsaAudioHostApi.h"
#include "src/main/model-cpp/preferences/alsa/AlsaIoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

namespace {

using alsatest::FakeCard;
using alsatest::ONE_CARD_IDENTIFIER;
using alsatest::ScriptedAlsa;
using alsatest::ScriptedSide;
using base::core::SmartPtr;
using base::core::String;
using hostapitest::allocated;
using hostapitest::sentBy;
using namespace mvr::preferences;

using Listing = std::vector<std::tuple<std::string, std::string, std::string>>;

// The api gets the bare library pointer, so the caller's ScriptedAlsa has to outlive it. The
// selection is written straight through the relationship definition before anything is loaded.
// Without a selected device the relationship is left alone, which is how the "No ALSA device
// selected." case is reached.
SmartPtr<AlsaAudioHostApi> hostApi(AlsaLibrary* library, AudioIoDevice* selected = nullptr) {
    modeltest::registeredModel();
    SmartPtr<AlsaAudioHostApi> api = allocated<AlsaAudioHostApi>(AlsaAudioHostApiClass::getInstance());
    api->setAlsaLibrary(library);
    if (selected)
        AlsaAudioHostApiClass::getInstance()->getSelectedAudioDeviceRelationshipDefinition()->doSetValue(api.get(),
                                                                                                         selected);
    return api;
}

// Collects what the enumeration hands to its callback, in order. The callback's result decides
// whether to go on: true continues, false ends it. A size never equals the default of -1, so by
// default the walk runs to its end.
Listing listing(AlsaLibrary& library, int stopAfter = -1) {
    Listing found;
    AlsaAudioHostApi::enumerateAlsaPcmDevices(
        library, [&](std::string const& name, std::string const& identifier, std::string const& hardware) {
            // The entry is stored before the size is compared, so the one that stops the walk is
            // part of the result: stopAfter 3 yields three entries, not two.
            found.emplace_back(name, identifier, hardware);
            return int(found.size()) != stopAfter;
        });
    return found;
}

// Turns the outcome of an action into a string, so that failing and succeeding cases can share one
// table. Only IOException is translated; any other exception leaves this function and fails the
// test that called it.
std::string messageOf(std::function<void()> const& action) {
    try {
        action();
    } catch (base::core::IOException const& e) {
        return modeltest::text(e.getMessage());
    }
    // Cases that are expected to succeed list this exact text as their message, as "busy once"
    // does.
    return "no exception";
}

// Three cards of one name around a card with two PCM devices, the first of the name twice.
SmartPtr<ScriptedAlsa> fourCards() {
    SmartPtr<ScriptedAlsa> alsa(new ScriptedAlsa);
    // Each row holds card number, name, driver, components and PCM devices. Card number 3 is left
    // out and the last card's only device is number 2, so a position in the list cannot pass for a
    // hardware number. The last USB card has other components than the two before it but the same
    // name.
    alsa->cards = {
        {0, "USB Audio", "USB-Audio", "USB0d8c:0014", {{0, "USB Audio"}, {1, "USB Audio"}}},
        {1, "HDA Intel PCH", "HDA-Intel", "HDA:10ec0892", {{0, "ALC892 Analog"}, {3, "HDMI 0"}}},
        {2, "USB Audio", "USB-Audio", "USB0d8c:0014", {{0, "USB Audio"}}},
        {4, "USB Audio", "USB-Audio", "USB1397:0509", {{2, "USB Audio"}}},
    };
    return alsa;
}

TEST(AlsaHostApiTest, EveryPcmOfEveryCardIsAnEndpointAndRepeatedNamesAreNumbered) {
    SmartPtr<ScriptedAlsa> alsa = fourCards();
    // An identifier is card name, PCM name, components, driver, card ordinal and device number.
    // The ordinal counts cards of equal name, whatever their components: 0 for the first, then the
    // number shown in brackets. The card at hw:4 is the third "USB Audio", hence "[3]" and ";3;2".
    // The second PCM of hw:0 gets "[2]" in its display name only; its identifier differs by device
    // number 1.
    EXPECT_EQ(listing(*alsa),
              (Listing{
                  {"USB Audio / USB Audio", "USB Audio;USB Audio;USB0d8c:0014;USB-Audio;0;0", "hw:0,0"},
                  {"USB Audio / USB Audio [2]", "USB Audio;USB Audio;USB0d8c:0014;USB-Audio;0;1", "hw:0,1"},
                  {"HDA Intel PCH / ALC892 Analog", "HDA Intel PCH;ALC892 Analog;HDA:10ec0892;HDA-Intel;0;0", "hw:1,0"},
                  {"HDA Intel PCH / HDMI 0", "HDA Intel PCH;HDMI 0;HDA:10ec0892;HDA-Intel;0;3", "hw:1,3"},
                  {"USB Audio [2] / USB Audio", "USB Audio;USB Audio;USB0d8c:0014;USB-Audio;2;0", "hw:2,0"},
                  {"USB Audio [3] / USB Audio", "USB Audio;USB Audio;USB1397:0509;USB-Audio;3;2", "hw:4,2"},
              }));
    // Each card's control is opened once, however many devices the card has, and the gap at number
    // 3 is not tried.
    EXPECT_EQ(alsa->controlsOpened, (std::vector<std::string>{"hw:0", "hw:1", "hw:2", "hw:4"}));
    EXPECT_EQ(alsa->controlsClosed, 4);
    // Only PCM devices with a playback stream are asked for.
    for (snd_pcm_stream_t stream : alsa->infoStreams)
        EXPECT_EQ(stream, SND_PCM_STREAM_PLAYBACK);
}

TEST(AlsaHostApiTest, CardsAndDevicesThatCannotBeReadAreSkippedWithTheStep) {
    SmartPtr<ScriptedAlsa> alsa(new ScriptedAlsa);
    // The two numbers after the device list are the errors of opening the control and of reading
    // the card's info. The number inside a device entry is the error of asking for its playback
    // stream, which is how a capture-only device shows itself. One failure is scripted for each of
    // the three steps.
    alsa->cards = {
        {0, "Gone", "d", "c", {{0, "PCM"}}, -ENOENT, 0},
        {1, "Mute", "d", "c", {{0, "PCM"}}, 0, -EIO},
        {2, "Card", "d", "c", {{0, "Capture only", -ENOENT}, {1, "Out"}}},
    };
    // The skipped steps are reported on stderr and not thrown, so the capture has to surround the
    // enumeration.
    testing::internal::CaptureStderr();
    Listing const found = listing(*alsa);
    std::string const errors = testing::internal::GetCapturedStderr();
    // A failing device does not take its card along: device 0 of the third card is dropped and
    // device 1 is still listed under its own number.
    EXPECT_EQ(found, (Listing{{"Card / Out", "Card;Out;c;d;0;1", "hw:2,1"}}));
    EXPECT_NE(errors.find("ALSA: error: snd_ctl_open(): No such file or directory\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ALSA: error: snd_ctl_card_info(): Input/output error\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ALSA: error: snd_ctl_pcm_info(): No such file or directory\n"), std::string::npos)
        << errors;
    // The control that opened but could not be read is closed too.
    EXPECT_EQ(alsa->controlsClosed, 2);
}

TEST(AlsaHostApiTest, AFoundEndpointEndsTheEnumerationAndNamesItsHardware) {
    SmartPtr<ScriptedAlsa> alsa = fourCards();
    // hw:0 supplies two entries and the first device of hw:1 the third. The walk thus ends in the
    // middle of a card, and that card's control must still be closed, while hw:2 and hw:4 are
    // never opened.
    EXPECT_EQ(listing(*alsa, 3).size(), 3u);
    EXPECT_EQ(alsa->controlsOpened, (std::vector<std::string>{"hw:0", "hw:1"}));
    EXPECT_EQ(alsa->controlsClosed, 2);

    // An identifier is found only if it matches as a whole. The fourth one asks for ordinal 3 with
    // the components of the other USB cards and device 0, but the third "USB Audio" card has
    // different components and only device 2, so the result is an empty hardware name and not the
    // nearest match.
    struct {
        char const* identifier;
        char const* hardware;
    } const cases[] = {
        {"USB Audio;USB Audio;USB0d8c:0014;USB-Audio;2;0", "hw:2,0"},
        {"USB Audio;USB Audio;USB1397:0509;USB-Audio;3;2", "hw:4,2"},
        {"HDA Intel PCH;HDMI 0;HDA:10ec0892;HDA-Intel;0;3", "hw:1,3"},
        {"USB Audio;USB Audio;USB0d8c:0014;USB-Audio;3;0", ""},
        {"", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(AlsaAudioHostApi::findAlsaHardwareName(*alsa, c.identifier), c.hardware) << c.identifier;
}

TEST(AlsaHostApiTest, TheListingIsFramedAndEveryEndpointIsActive) {
    SmartPtr<ScriptedAlsa> alsa = fourCards();
    // Keeps hw:0 and hw:1 with two devices each, which gives four entries between the opening and
    // the closing operation.
    alsa->cards.resize(2);
    SmartPtr<AlsaAudioHostApi> api = hostApi(alsa.get());
    std::vector<std::string> const sent = sentBy(api.get(), [&] { api->getSelectableDevices(); });
    // Every entry ends in this same tail. The hardware name is not among the arguments; it has to
    // be looked up again from the identifier.
    std::string const active = " mavro_preferences.selectable_audio_device_state:0 \"\" \"\" \"\"";
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "op 5646",
                        "op 5647 \"USB Audio / USB Audio\" \"USB Audio;USB Audio;USB0d8c:0014;USB-Audio;0;0\"" + active,
                        "op 5647 \"USB Audio / USB Audio [2]\" \"USB Audio;USB Audio;USB0d8c:0014;USB-Audio;0;1\"" +
                            active,
                        "op 5647 \"HDA Intel PCH / ALC892 Analog\" "
                        "\"HDA Intel PCH;ALC892 Analog;HDA:10ec0892;HDA-Intel;0;0\"" +
                            active,
                        "op 5647 \"HDA Intel PCH / HDMI 0\" \"HDA Intel PCH;HDMI 0;HDA:10ec0892;HDA-Intel;0;3\"" +
                            active,
                        "op 5659",
                    }));
}

// Capture 64..4096 in steps of 32 with 2 channels, playback 32..2048 in steps of 1 with 8; each side
// refuses a different rate.
SmartPtr<ScriptedAlsa> probedCard() {
    // The sides differ on purpose, so a result shows which of them it came from. Together they
    // leave the periods 64 to 2048, the larger minimum and the smaller maximum, in steps of 32. A
    // rate refused by either side is lost: 44100 and 384000 to capture, 352800 to playback.
    SmartPtr<ScriptedAlsa> alsa = alsatest::oneCard();
    alsa->capture.channelsMax = 2;
    alsa->capture.periodMin = 64;
    alsa->capture.periodMax = 4096;
    alsa->capture.acceptsPeriod = [](snd_pcm_uframes_t p) { return (p - 64) % 32 == 0; };
    alsa->capture.refusedRates = {44100, 384000};
    alsa->playback.channelsMax = 8;
    alsa->playback.periodMin = 32;
    alsa->playback.periodMax = 2048;
    alsa->playback.refusedRates = {352800};
    return alsa;
}

TEST(AlsaHostApiTest, ProbingReportsChannelsTheRatesOfBothSidesAndTheCommonPeriodRange) {
    SmartPtr<ScriptedAlsa> alsa = probedCard();
    // The model starts with 0 inputs and 0 outputs and, below, with latencies that are not 0. An
    // attribute is sent only when probing changes it, so these starting values are what make all
    // four "set" entries appear.
    SmartPtr<AudioIoDevice> device = alsatest::modelDevice(ONE_CARD_IDENTIFIER, 48000, 256, 0, 0);
    device->doSetActiveInputLatency(64);
    device->doSetActiveOutputLatency(128);
    SmartPtr<AlsaAudioHostApi> api = hostApi(alsa.get());
    testing::internal::CaptureStdout();
    std::vector<std::string> const sent = sentBy(device.get(), [&] { api->updateDeviceMetadata(device.get()); });
    std::string const output = testing::internal::GetCapturedStdout();
    // The reduction buffer sends the operations first and then the attribute changes.
    EXPECT_EQ(sent, (std::vector<std::string>{"op 5664 [48000,88200,96000,176400,192000]",
                                              "op 5653 256 64 2048 32 false", "set 3471=2", "set 5761=0",
                                              "set 3472=8", "set 5762=0"}));
    EXPECT_NE(output.find("scanning: hw:0,0\n"), std::string::npos) << output;
    // The same hardware name is opened twice, once for each direction, and both handles are closed
    // again by the time probing returns.
    EXPECT_EQ(alsa->pcmsOpened, (std::vector<std::string>{"hw:0,0", "hw:0,0"}));
    EXPECT_EQ(alsa->pcmsOpen.load(), 0);
}

// A step counts if the minimum plus the step is an accepted period and the step divides maximum
// minus minimum. For 100 to 110 with 105 accepted that is 5, as 10 is a multiple of 5. If no step
// qualifies, the result is the width of the range plus one: 11 for 100 to 110, 4033 for 64 to
// 4096, and 1 for a range of a single period.
TEST(AlsaHostApiTest, TheGranularityIsTheSmallestAcceptedStepThatDividesTheRange) {
    struct {
        snd_pcm_uframes_t min;
        snd_pcm_uframes_t max;
        std::function<bool(snd_pcm_uframes_t)> accepts;
        std::string range;
    } const cases[] = {
        {256, 256, nullptr, "op 5653 256 256 256 1 false"},
        {100, 110, [](snd_pcm_uframes_t p) { return p == 105; }, "op 5653 256 100 110 5 false"},
        // 103 is accepted, but 3 does not divide the range of 10: no step qualifies.
        {100, 110, [](snd_pcm_uframes_t p) { return p == 103; }, "op 5653 256 100 110 11 false"},
        {512, 4096, [](snd_pcm_uframes_t p) { return p % 512 == 0; }, "op 5653 512 512 4096 512 false"},
        {64, 4096, [](snd_pcm_uframes_t) { return false; }, "op 5653 256 64 4096 4033 false"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.range);
        SmartPtr<ScriptedAlsa> alsa = alsatest::oneCard();
        // Both directions get the same limits, so the common range is exactly the row's own and
        // only the step search varies.
        for (ScriptedSide* side : {&alsa->capture, &alsa->playback}) {
            side->channelsMax = 2;
            side->periodMin = c.min;
            side->periodMax = c.max;
            side->acceptsPeriod = c.accepts;
        }
        // The model already has the 2 inputs and 2 outputs the card will report, so no attribute
        // changes and just the two operations are sent.
        SmartPtr<AudioIoDevice> device = alsatest::modelDevice(ONE_CARD_IDENTIFIER, 48000, 256, 2, 2);
        SmartPtr<AlsaAudioHostApi> api = hostApi(alsa.get());
        std::vector<std::string> const sent =
            sentBy(device.get(), [&] { api->updateDeviceMetadata(device.get()); });
        // A fatal assertion, because the next line indexes the second element.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1], c.range);
    }
}

TEST(AlsaHostApiTest, APcmWithoutCaptureIsAPlaybackOnlyDevice) {
    SmartPtr<ScriptedAlsa> alsa = probedCard();
    // ENOENT on the capture side means that the PCM has no such stream, and probing goes on with
    // playback alone. The limits of capture then drop out: 44100 and 384000 are back, the period
    // minimum falls to 32 and the step to 1, and the input count changes from 2 to 0.
    alsa->capture.openError = -ENOENT;
    SmartPtr<AudioIoDevice> device = alsatest::modelDevice(ONE_CARD_IDENTIFIER, 48000, 256, 2, 2);
    SmartPtr<AlsaAudioHostApi> api = hostApi(alsa.get());
    std::vector<std::string> const sent = sentBy(device.get(), [&] { api->updateDeviceMetadata(device.get()); });
    EXPECT_EQ(sent, (std::vector<std::string>{"op 5664 [44100,48000,88200,96000,176400,192000,384000]",
                                              "op 5653 256 32 2048 1 false", "set 3471=0", "set 3472=8"}));
}

TEST(AlsaHostApiTest, ProbingFailsWithTheStepAndLeavesNothingOpen) {
    // The open modes list every attempt in order, capture before playback, failed ones included.
    // An unknown endpoint fails in the lookup, before any open. In "busy once" capture is tried
    // with 0 and 256, then playback starts again with 0. ENOENT is forgiven for capture only; for
    // playback it is an error.
    struct {
        char const* name;
        std::function<void(ScriptedAlsa&)> script;
        char const* identifier;
        char const* message;
        std::vector<int> openModes;
    } const cases[] = {
        {"unknown endpoint", [](ScriptedAlsa&) {}, "Other Card;PCM;c;d;0;0",
         "Could not find hardware device for: Other Card;PCM;c;d;0;0", {}},
        {"capture refused", [](ScriptedAlsa& a) { a.capture.openError = -EACCES; }, ONE_CARD_IDENTIFIER,
         "ALSA: error: snd_pcm_open(\"hw:0,0\"): Permission denied", {0}},
        {"playback refused", [](ScriptedAlsa& a) { a.playback.openError = -ENOENT; }, ONE_CARD_IDENTIFIER,
         "ALSA: error: snd_pcm_open(\"hw:0,0\"): No such file or directory", {0, 0}},
        // A busy device is asked once more in the other open mode.
        {"busy once", [](ScriptedAlsa& a) { a.capture.busyOpens = 1; }, ONE_CARD_IDENTIFIER, "no exception",
         {0, 256, 0}},
        {"busy twice", [](ScriptedAlsa& a) { a.playback.busyOpens = 2; }, ONE_CARD_IDENTIFIER,
         "ALSA: error: snd_pcm_open(\"hw:0,0\"): Device or resource busy", {0, 0, 256}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<ScriptedAlsa> alsa = probedCard();
        c.script(*alsa);
        SmartPtr<AudioIoDevice> device = alsatest::modelDevice(c.identifier, 48000, 256, 2, 2);
        SmartPtr<AlsaAudioHostApi> api = hostApi(alsa.get());
        EXPECT_EQ(messageOf([&] { api->updateDeviceMetadata(device.get()); }), c.message);
        EXPECT_EQ(alsa->openModes, c.openModes);
        // In the playback cases capture was already open when the error arose, so it has to be
        // closed on the way out as well.
        EXPECT_EQ(alsa->pcmsOpen.load(), 0);
    }
}

TEST(AlsaHostApiTest, LoadingClearsASelectionThatCannotBeProbedAndKeepsOneThatCan) {
    SmartPtr<ScriptedAlsa> alsa = probedCard();
    // No scripted card has this name, so probing fails in the lookup. Loading swallows that
    // failure: the api still counts as loaded, and the selection is cleared by a change request.
    SmartPtr<AudioIoDevice> gone = alsatest::modelDevice("Unplugged;PCM;c;d;0;0", 48000, 256, 2, 2);
    SmartPtr<AlsaAudioHostApi> api = hostApi(alsa.get(), gone.get());
    std::vector<std::string> sent = sentBy(api.get(), [&] { api->loadApi(); });
    EXPECT_TRUE(api->isApiLoaded());
    EXPECT_EQ(sent, (std::vector<std::string>{"set_pointer_value_to_null_change_request"}));
    api->unloadApi();
    EXPECT_FALSE(api->isApiLoaded());

    SmartPtr<AudioIoDevice> present = alsatest::modelDevice(ONE_CARD_IDENTIFIER, 48000, 256, 2, 2);
    SmartPtr<AlsaAudioHostApi> other = hostApi(alsa.get(), present.get());
    sent = sentBy(present.get(), [&] { other->loadApi(); });
    EXPECT_TRUE(other->isApiLoaded());
    EXPECT_EQ(other->getSelectedAudioDevice(), present.get());
    // Two probing operations plus one attribute change: the outputs go from 2 to 8, while the
    // inputs already were 2.
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(present->getInputCount(), 2);
    EXPECT_EQ(present->getOutputCount(), 8);
}

TEST(AlsaHostApiTest, TheDeviceIsMadeClosedFromTheSelection) {
    SmartPtr<ScriptedAlsa> alsa = alsatest::oneCard();
    SmartPtr<AlsaAudioHostApi> none = hostApi(alsa.get());
    EXPECT_EQ(messageOf([&] { none->createDeviceInstance(0); }), "No ALSA device selected.");

    // A rate or block size that is not positive counts as unset: the rate becomes 0 and the block
    // 256. Positive values are taken as they are, so 48000.7 is not rounded.
    struct {
        double rate;
        int32_t block;
        double usedRate;
        int usedBlock;
    } const cases[] = {
        {96000, 128, 96000, 128}, {48000.7, 512, 48000.7, 512}, {0, 0, 0, 256}, {-1, -64, 0, 256},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.rate);
        // 4 inputs and 6 outputs are figures of the model alone. The device must take its channel
        // counts from there, since the card is not probed when the device is made.
        SmartPtr<AudioIoDevice> selected = alsatest::modelDevice(ONE_CARD_IDENTIFIER, c.rate, c.block, 4, 6);
        mvr::preferences::IoDeviceClass::getInstance()->getNameAttributeDefinition()->doSetValue(
            selected.get(), String("Test Card / Test PCM"));
        SmartPtr<AlsaAudioHostApi> api = hostApi(alsa.get(), selected.get());
        testing::internal::CaptureStderr();
        SmartPtr<engine::IoDevice> device = api->createDeviceInstance(0);
        // An exact comparison, so that any further line on stderr, such as an ALSA error, would
        // fail here too.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Alsa Io Device created\n");
        ASSERT_NE(dynamic_cast<AlsaIoDevice*>(device.get()), nullptr);
        EXPECT_FALSE(device->isOpen());
        EXPECT_TRUE(device->isRealTime());
        EXPECT_EQ(device->getIoDeviceType(), 5);
        EXPECT_EQ(modeltest::text(device->getIoDeviceId()), ONE_CARD_IDENTIFIER);
        EXPECT_EQ(modeltest::text(device->getIoDeviceFriendlyName()), "Test Card / Test PCM");
        EXPECT_EQ(device->getUsedSampleRate(), c.usedRate);
        EXPECT_EQ(device->getUsedBlockSize(), c.usedBlock);
        EXPECT_EQ(device->getInputChannelCount(), 4);
        EXPECT_EQ(device->getOutputChannelCount(), 6);
        EXPECT_TRUE(device->isInputPhysical(3));
        // Nothing touches the hardware before open().
        EXPECT_TRUE(alsa->pcmsOpened.empty());
        testing::internal::CaptureStderr();
        // This drops the last reference, so the destructor runs inside the capture and its message
        // can be compared.
        device = nullptr;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Alsa Io Device destroyed\n");
    }
}

} // namespace

// The PulseAudio device against a real server of the test's own with a null sink: what the server shows
// of the stream, the tone that reaches the sink (recorded from its monitor and measured with sox), and
// how a missing or vanishing server ends the device.
#include "base/core/Exception.h"
#include "base/core/Process.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/mavro_preferences/PulseAudioHostApiClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/model-cpp/preferences/test/PulseAudioTestSupport.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApi.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using base::core::SmartPtr;
using base::core::String;
using hostapitest::allocated;
using namespace mvr::preferences;
using pulsetest::PulseServer;

// A host API whose device selects 48 kHz and 512 frames, loaded, and the device it made.
struct PulseRig {
    PulseRig() {
        modeltest::registeredModel();
        model = allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
        model->doSetSelectedSampleRate(48000);
        model->doSetSelectedBlockSize(512);
        api = allocated<PulseAudioHostApi>(PulseAudioHostApiClass::getInstance());
        PulseAudioHostApiClass::getInstance()->getAudioDeviceRelationshipDefinition()->initValue(api.get(),
                                                                                               model.get());
        api->loadApi();
        SmartPtr<engine::IoDevice> created = api->createDeviceInstance(0);
        device = SmartPtr<PulseAudioHostApiIoDevice>(dynamic_cast<PulseAudioHostApiIoDevice*>(created.get()));
    }

    SmartPtr<AudioIoDevice> model;
    SmartPtr<PulseAudioHostApi> api;
    SmartPtr<PulseAudioHostApiIoDevice> device;
};

std::string openFailure(PulseAudioHostApiIoDevice* device) {
    try {
        device->open();
    } catch (base::core::IOException const& e) {
        return modeltest::text(e.getMessage());
    }
    return "no exception";
}

double statistic(std::string const& soxStat, char const* name) {
    std::smatch match;
    std::regex const line(std::string(name) + R"(:\s*(-?[0-9.]+))");
    return std::regex_search(soxStat, match, line) ? std::atof(match[1].str().c_str()) : -1.0;
}

off_t sizeOf(std::string const& path) {
    struct stat status{};
    return stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

// A second and a half of the sink's monitor, raw stereo floats at 48 kHz, written to the server's folder;
// empty when the recorder did not get that much.
std::string recordMonitor(PulseServer const& server, char const* name) {
    std::string const recording = server.directory() + "/" + name;
    base::core::ChildProcess recorder;
    recorder.allocatedOnStack();
    recorder.launch({String("sh"), String("-c"),
                     String(server
                                .command(std::string("exec parec -d ") + PulseServer::SINK +
                                         ".monitor --raw --format=float32le --rate=48000 --channels=2 > " + recording)
                                .c_str())},
                    nullptr);
    bool const recorded = pulsetest::eventually([&] { return sizeOf(recording) >= 48000 * 8 * 3 / 2; });
    recorder.kill();
    recorder.waitForExit();
    if (!recorded || truncate(recording.c_str(), sizeOf(recording) / 8 * 8) != 0)
        return "";
    return recording;
}

// sox's statistics of a recording's channels, remixed as `remix` says, from a quarter second in.
std::string soxStat(std::string const& recording, char const* remix) {
    return pulsetest::run("sox -t raw -e floating-point -b 32 -c 2 -r 48000 " + recording + " -n trim 0.25 remix " +
                          remix + " stat 2>&1");
}

// The rig's device opened on the test's server.
testing::AssertionResult openedOn(PulseServer const& server, PulseRig& rig) {
    if (!server.isReady())
        return testing::AssertionFailure() << "the server did not come up";
    if (rig.device.get() == nullptr)
        return testing::AssertionFailure() << "no device";
    rig.device->open();
    if (rig.device->getOpenState() != PulseAudioHostApiIoDevice::READY)
        return testing::AssertionFailure() << "open state " << rig.device->getOpenState();
    return testing::AssertionSuccess();
}

// Whether the server's listing of its sink inputs comes to show `text`.
bool eventuallyShown(PulseServer const& server, char const* text) {
    return pulsetest::eventually(
        [&] { return pulsetest::run(server.command("pactl list sink-inputs")).find(text) != std::string::npos; });
}

// The tone engine's 1 kHz sine of amplitude 0.5 on the recording's left channel.
void expectTheToneOnTheLeft(std::string const& recording) {
    std::string const left = soxStat(recording, "1");
    EXPECT_NEAR(statistic(left, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.02) << left;
    EXPECT_NEAR(statistic(left, "Rough   frequency"), 1000.0, 20.0) << left;
}

TEST(PulseAudioServerTest, APlayingDeviceShowsTheApplicationAndItsToneReachesTheSink) {
    PulseServer server;
    PulseRig rig;
    ASSERT_TRUE(openedOn(server, rig));
    EXPECT_EQ(pulsetest::threadsNamed("PulseAudio"), 1);
    // The server's latency, in frames, is what the application is told.
    int const latency = rig.device->getOutputLatencyInSamples();
    EXPECT_GT(latency, 0);
    EXPECT_LT(latency, 48000);
    EXPECT_EQ(rig.model->getActiveOutputLatency(), latency);
    EXPECT_EQ(rig.model->getActiveInputLatency(), 0);

    pulsetest::ToneEngine engine(rig.device.get(), 1000.0, 0.5f);
    rig.device->startProcessing();
    engine.start();
    ASSERT_TRUE(pulsetest::eventually([&] { return engine.root()->chunks() > 20; }));

    std::string const inputs = pulsetest::run(server.command("pactl list sink-inputs"));
    EXPECT_NE(inputs.find("application.name = \"Quenda Studio\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("media.role = \"production\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("application.id = \"quenda.QuendaStudio\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("media.name = \"output\""), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("Sample Specification: float32le 2ch 48000Hz"), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("Channel Map: front-left,front-right"), std::string::npos) << inputs;
    EXPECT_NE(inputs.find("Corked: no"), std::string::npos) << inputs;

    std::string const recording = recordMonitor(server, "monitor.raw");
    ASSERT_FALSE(recording.empty());
    expectTheToneOnTheLeft(recording);
    // The right output is the inverted left: the two cancel.
    std::string const sum = soxStat(recording, "1,2");
    EXPECT_LT(statistic(sum, "RMS     amplitude"), 0.001) << sum;
    EXPECT_GE(statistic(sum, "RMS     amplitude"), 0.0) << sum;

    engine.stop();
    rig.device->stopProcessing();
    EXPECT_TRUE(eventuallyShown(server, "Corked: yes"));
    rig.device->close();
    EXPECT_FALSE(rig.device->isOpen());
    EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
    EXPECT_TRUE(pulsetest::eventually(
        [&] { return pulsetest::run(server.command("pactl list short sink-inputs")).empty(); }));
}

// A stop and a start again (a configuration change restarts the device so): the stream is uncorked and
// the tone reaches the sink again.
TEST(PulseAudioServerTest, ADeviceStartedAgainAfterAStopPlaysAgain) {
    PulseServer server;
    PulseRig rig;
    ASSERT_TRUE(openedOn(server, rig));
    pulsetest::ToneEngine engine(rig.device.get(), 1000.0, 0.5f);

    rig.device->startProcessing();
    engine.start();
    ASSERT_TRUE(eventuallyShown(server, "Corked: no"));
    engine.stop();
    rig.device->stopProcessing();
    ASSERT_TRUE(eventuallyShown(server, "Corked: yes"));

    rig.device->startProcessing();
    engine.start();
    EXPECT_TRUE(eventuallyShown(server, "Corked: no"));
    std::string const recording = recordMonitor(server, "again.raw");
    ASSERT_FALSE(recording.empty());
    expectTheToneOnTheLeft(recording);

    engine.stop();
    rig.device->stopProcessing();
    rig.device->close();
    EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
}

TEST(PulseAudioServerTest, WithoutAServerOpenFailsAndLeavesNoThreadBehind) {
    char pattern[] = "/tmp/quenda-nopulse-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string const directory = pattern;
    setenv("PULSE_SERVER", ("unix:" + directory + "/native").c_str(), 1);
    setenv("PULSE_COOKIE", (directory + "/cookie").c_str(), 1);
    PulseRig rig;
    EXPECT_EQ(openFailure(rig.device.get()), "Could not connect to the PulseAudio server: Connection refused");
    EXPECT_EQ(rig.device->getOpenState(), PulseAudioHostApiIoDevice::FAILED);
    EXPECT_FALSE(rig.device->isOpen());
    EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
    EXPECT_THROW(rig.device->startProcessing(), base::core::IOException);
    pulsetest::run("rm -rf " + directory);
}

TEST(PulseAudioServerTest, AServerThatGoesAwayFailsTheDeviceWhichStillClosesAndOpensOnTheNextServer) {
    PulseRig rig;
    {
        PulseServer server;
        ASSERT_TRUE(server.isReady());
        rig.device->open();
        rig.device->startProcessing();
        server.stop();
        EXPECT_TRUE(pulsetest::eventually(
            [&] { return rig.device->getOpenState() == PulseAudioHostApiIoDevice::FAILED; }));
    }
    EXPECT_EQ(modeltest::text(rig.device->getErrorMessage()),
              "Could not connect to the PulseAudio server: Connection terminated");
    rig.device->stopProcessing();
    rig.device->close();
    EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);

    PulseServer next;
    ASSERT_TRUE(next.isReady());
    rig.device->open();
    EXPECT_EQ(rig.device->getOpenState(), PulseAudioHostApiIoDevice::READY);
    EXPECT_EQ(modeltest::text(rig.device->getErrorMessage()), "");
    rig.device->close();
    EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
}

} // namespace

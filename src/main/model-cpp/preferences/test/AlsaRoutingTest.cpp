// End to end on an ALSA device over file PCMs: a tone in the capture file enters through a hardware
// audio source, is summed by the hardware audio destination that lists the source, and the document's
// root node routes it to the destination's device channels of the playback file; sox measures both.
#include "model-gen/mavro_core/AudioBusType.h"
#include "model-gen/mavro_core/EngineHardwareAudioDestinationClass.h"
#include "model-gen/mavro_core/EngineHardwareAudioSourceClass.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "src/main/model-cpp/preferences/alsa/AlsaSampleConversion.h"
#include "src/main/model-cpp/preferences/test/AlsaTestSupport.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

using alsatest::FilePcm;
using base::core::SmartPtr;

// What sox's "stat" says of one channel of a raw 16-bit stereo file, the silence at both ends trimmed
// when asked; -1 for a figure it did not print.
struct ChannelStat {
    double maximum = -1;
    double rms = -1;
    double frequency = -1;
};

ChannelStat soxStat(std::string const& file, int channel, bool trimSilence) {
    std::string command = "sox -t raw -r 48000 -c 2 -b 16 -e signed-integer '" + file + "' -n remix " +
                          std::to_string(channel + 1);
    if (trimSilence)
        command += " silence 1 1 1% reverse silence 1 1 1% reverse";
    command += " stat 2>&1";
    ChannelStat stat;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return stat;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string const text(line);
        auto value = [&](char const* label, double& into) {
            if (text.rfind(label, 0) == 0)
                std::istringstream(text.substr(text.find(':') + 1)) >> into;
        };
        value("Maximum amplitude", stat.maximum);
        value("RMS     amplitude", stat.rms);
        value("Rough   frequency", stat.frequency);
    }
    pclose(pipe);
    return stat;
}

template <typename T, typename Definition>
SmartPtr<T> busWithRouting(Definition* definition, std::vector<unsigned char> const& routing) {
    SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    auto* bus = dynamic_cast<T*>(object.get());
    bus->doSetAudioBusType(mvr::core::AudioBusType::STEREO);
    *definition->getChannelRoutingAttributeDefinition()->getFieldPointer(bus) = routing; // as read
    return SmartPtr<T>(bus);
}

TEST(AlsaRoutingTest, AToneOnAnInputLeavesOnTheOutputChannelsItsDestinationRoutesTo) {
    modeltest::registeredModel();
    FilePcm files;
    // Input 0: a 1 kHz tone at half scale for a quarter second; input 1: silence (no dither).
    std::string const make = "sox -D -n -r 48000 -c 2 -b 16 -e signed-integer -t raw '" + files.input() +
                             "' synth 0.25 sine 1000 vol 0.5 remix 1 0 2>&1";
    ASSERT_EQ(0, std::system(make.c_str())) << make;

    SmartPtr<alsatest::ScriptedAlsa> alsa = alsatest::oneCard();
    alsa->configuration = files.configuration();
    for (alsatest::ScriptedSide* side : {&alsa->capture, &alsa->playback}) {
        side->refusedAccesses = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED,
                                 SND_PCM_ACCESS_RW_NONINTERLEAVED};
        side->pace = std::chrono::microseconds(1000);
        for (snd_pcm_format_t format : mvr::preferences::AlsaSampleConversion::FORMATS)
            if (format != SND_PCM_FORMAT_S16_LE)
                side->refusedFormats.push_back(format);
    }
    alsa->capture.periodsDirection = 0;
    SmartPtr<mvr::preferences::AudioIoDevice> model =
            alsatest::modelDevice(alsatest::ONE_CARD_IDENTIFIER, 48000, 256, 2, 2);
    SmartPtr<alsatest::ObservedAlsaIoDevice> device(new alsatest::ObservedAlsaIoDevice(model.get(), alsa));
    device->open();

    // The input's channels as the bus's; the bus's left goes to output 1 and its right to output 0.
    auto input = busWithRouting<mvr::core::EngineHardwareAudioSource>(
            mvr::core::EngineHardwareAudioSourceClass::getInstance(), {0, 1});
    auto output = busWithRouting<mvr::core::EngineHardwareAudioDestination>(
            mvr::core::EngineHardwareAudioDestinationClass::getInstance(), {1, 0});
    output->doAddSource(input.get(), 0);

    alsatest::ChunkEngine engine(device.get());
    auto document = rootnodetest::newDocument(false);
    std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
    root->init();
    // Both nodes become the root node's children, as the document's lists make them.
    auto* destination = static_cast<mvr::core::EngineHardwareAudioDestinationNode*>(output->createEngineObjectNode());
    auto* hardware = static_cast<mvr::core::EngineHardwareAudioSourceNode*>(input->getNode());
    ASSERT_EQ(1u, destination->getSourceCount());
    ASSERT_EQ(hardware, destination->getSourceAt(0));
    root->addChildNode(mvr::core::MavroDocumentNode::HARDWARE_AUDIO_SOURCES, hardware, 0);
    root->addChildNode(mvr::core::MavroDocumentNode::HARDWARE_AUDIO_DESTINATIONS, destination, 0);

    // The root node's whole chunk: inputs first, the output buses last.
    engine.root()->onChunk = [&](engine::Context const* context) { root->processf(context); };
    engine.start();
    device->startProcessing();
    EXPECT_TRUE(alsatest::eventually([&] { return engine.root()->chunks() >= 80; }));
    engine.stop();
    device->stopProcessing();
    device->close();
    ASSERT_FALSE(alsa->budgetSpent);
    EXPECT_EQ(0, device->deaths.load());

    ChannelStat const tone = soxStat(files.output(), 1, true);
    EXPECT_NEAR(0.5, tone.maximum, 0.01);
    EXPECT_NEAR(0.5 / std::sqrt(2.0), tone.rms, 0.01);
    // sox's frequency is a rough count of zero crossings, and a read/write playback stream starts by
    // writing its first period twice: near 1 kHz is what it can tell.
    EXPECT_NEAR(1000.0, tone.frequency, 60.0);
    ChannelStat const quiet = soxStat(files.output(), 0, false);
    EXPECT_EQ(0.0, quiet.maximum) << "the silent input's channel";
    root.reset();
}

} // namespace

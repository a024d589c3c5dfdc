// The ALSA device's engine lock under load: an engine attached and detached over and over while the
// unpaced null PCM runs periods as fast as it can. Once setEngine(nullptr) has returned, no period of
// that engine starts; the device thread and the object-manager thread share nothing else unguarded.
#include "src/main/model-cpp/preferences/test/AlsaTestSupport.h"
#include "src/main/model-cpp/preferences/alsa/AlsaIoDevice.h"

#include <gtest/gtest.h>

namespace {

using alsatest::ChunkEngine;
using alsatest::eventually;
using base::core::SmartPtr;
using namespace mvr::preferences;

TEST(AlsaDeviceStressTest, NoPeriodReachesAnEngineAfterItIsDetached) {
    for (snd_pcm_access_t access : {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_RW_INTERLEAVED}) {
        SCOPED_TRACE(snd_pcm_access_name(access));
        SmartPtr<alsatest::ScriptedAlsa> alsa = alsatest::oneCard();
        for (alsatest::ScriptedSide* side : {&alsa->capture, &alsa->playback})
            if (access == SND_PCM_ACCESS_RW_INTERLEAVED)
                side->refusedAccesses = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_MMAP_NONINTERLEAVED};
        SmartPtr<AudioIoDevice> model = alsatest::modelDevice(alsatest::ONE_CARD_IDENTIFIER, 48000, 256, 2, 2);
        SmartPtr<alsatest::ObservedAlsaIoDevice> device(new alsatest::ObservedAlsaIoDevice(model.get(), alsa));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        device->open();
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        device->startProcessing();
        for (int round = 0; round < 50; ++round) {
            ChunkEngine engine(device.get());
            engine.start();
            EXPECT_TRUE(eventually([&] { return engine.root()->chunks() >= 2; }));
            engine.stop();
            int const chunks = engine.root()->chunks();
            // The thread keeps running periods; none of them may reach the detached engine.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            EXPECT_EQ(engine.root()->chunks(), chunks);
        }
        device->stopProcessing();
        device->close();
        EXPECT_EQ(device->deaths.load(), 0);
    }
}

} // namespace

// The PulseAudio device's hand-overs under load: engines attach and detach while the server pulls blocks
// on the PulseAudio thread, and the device opens, starts, stops and closes over and over.
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "src/main/model-cpp/preferences/test/AudioHostApiTestSupport.h"
#include "src/main/model-cpp/preferences/test/PulseAudioTestSupport.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApiIoDevice.h"

#include <gtest/gtest.h>

namespace {

using base::core::SmartPtr;
using namespace mvr::preferences;

// Takes one device through three full cycles of open, start, stop and close against a real server,
// with five engines a cycle that come and go while the device stays started. An engine is stopped
// only after its root has counted two chunks, so it has really taken part in the output before it
// leaves. Each cycle ends by waiting for the PulseAudio thread to go, so that a thread outliving
// close() shows in the cycle that left it.
TEST(PulseAudioDeviceStressTest, EnginesComeAndGoWhileTheServerPullsBlocks) {
    pulsetest::PulseServer server;
    ASSERT_TRUE(server.isReady());
    PulseAudioDynamicLibrary::getInstance().loadLibrary();
    modeltest::registeredModel();
    SmartPtr<AudioIoDevice> model = hostapitest::allocated<AudioIoDevice>(AudioIoDeviceClass::getInstance());
    model->doSetSelectedSampleRate(48000);
    model->doSetSelectedBlockSize(128);
    SmartPtr<PulseAudioHostApiIoDevice> device(new PulseAudioHostApiIoDevice(model.get()));

    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        device->open();
        ASSERT_EQ(device->getOpenState(), PulseAudioHostApiIoDevice::READY);
        device->startProcessing();
        for (int round = 0; round < 5; ++round) {
            pulsetest::ToneEngine engine(device.get(), 440.0, 0.1f);
            engine.start();
            // The blocks run on the PulseAudio thread, so the test has to poll; stopping at once
            // could detach an engine that never ran.
            ASSERT_TRUE(pulsetest::eventually([&] { return engine.root()->chunks() >= 2; }));
            engine.stop();
        }
        device->stopProcessing();
        device->close();
        EXPECT_EQ(pulsetest::threadsNamedOnceSettled("PulseAudio", 0), 0);
    }
}

} // namespace

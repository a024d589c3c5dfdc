/*
 * Names the process to PulseAudio through environment variables at start-up, and connects the
 * preferences model to the playback device. loadApi brings in the client library first and the
 * base class's load last, so an exception on the way keeps the base step from running.
 * createDeviceInstance then wraps the model's audio device in a new, still closed
 * PulseAudioHostApiIoDevice. Both work from whatever getAudioDevice returns at that moment;
 * without a device, loading goes on but creation throws.
 */
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApi.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioHostApiIoDevice.h"

#include <cstdlib>

namespace mvr::preferences {

namespace {

// Every PulseAudio client of the process (plug-ins included) introduces itself as the application,
// whatever the environment said before. Runs before the engine's entry point.
struct ClientEnvironment {
    ClientEnvironment() {
        setenv("PULSE_PROP_application.name", "Quenda Studio", 1);
        setenv("PULSE_PROP_application.icon_name", "quenda-studio", 1);
        setenv("PULSE_PROP_media.role", "production", 1);
    }
};
ClientEnvironment const clientEnvironment QUENDA_AT_PROCESS_START_AFTER(24, 3);

} // namespace

void PulseAudioHostApi::loadApi() {
    PulseAudioDynamicLibrary::getInstance().loadLibrary();
    if (AudioIoDevice* device = getAudioDevice())
        updateDeviceMetadata(device);
    AudioHostApi::loadApi();
}

void PulseAudioHostApi::updateDeviceMetadata(AudioIoDevice* audioIoDevice) {
    if (!audioIoDevice)
        return;
    audioIoDevice->setSupportedSampleRates({44100, 48000, 88200, 96000, 176400, 192000});
    audioIoDevice->setBlockSizeRange(512, 128, 2048, 64, false);
    audioIoDevice->setInputCount(0);
    audioIoDevice->setOutputCount(2);
}

void PulseAudioHostApi::getSelectableDevices() {}

base::core::SmartPtr<engine::IoDevice> PulseAudioHostApi::createDeviceInstance(long) {
    AudioIoDevice* device = getAudioDevice();
    if (!device)
        throw base::core::IOException(base::core::String("No device selected."));
    // The new device reads sample rate and block size from the model once, in its constructor, so
    // a later change in the preferences reaches only a device created after it.
    return base::core::SmartPtr<engine::IoDevice>(new PulseAudioHostApiIoDevice(device));
}

} // namespace mvr::preferences

/*
 * Offers a fixed table of simulated audio devices. The table feeds the selection list and the
 * channel counts, and the identifier of the selected entry later decides how the created device
 * behaves: its real-time mode and speed, and whether it simulates an error. Identifiers are
 * therefore the link between the table and the comparisons in createDeviceInstance, and have to be
 * changed in both places together.
 */
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApi.h"

#include "base/core/Exception.h"
#include "model-gen/mavro_preferences/SelectableAudioDeviceState.h"
#include "src/main/model-cpp/preferences/AudioIoDevice.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApiIoDevice.h"

#include <cmath>
#include <limits>

namespace mvr::preferences {

namespace {

// Used for a device whose identifier is not in the table.
constexpr int32_t DEFAULT_CHANNEL_COUNT = 16;

bool is(base::core::String const& identifier, char const* name) {
    return identifier == name;
}

// "selected_sample_rate" comes from the application unchecked; what has no int32 truncation goes to the
// device as 0, which it corrects like any rate below its minimum.
int truncatedRate(double rate) {
    // Converting NaN or a value outside the int range would be undefined, so those are sorted out
    // first: 44100.7 gives 44100, while -1 and 3e9 give 0.
    if (!std::isfinite(rate) || rate < 0.0 || rate > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int(rate);
}

} // namespace

// Each row holds identifier, display name, input count and output count. Identifiers must stay
// unique, as the metadata lookup takes the last match.
DummyAudioHostApi::DeviceDescription const DummyAudioHostApi::DEVICES[DEVICE_COUNT] = {
    {"real-time", "Real-Time", 16, 16},
    {"real-time-4x", "4X Real-Time", 16, 16},
    {"testing", "Testing", 16, 16},
    {"error-on-open", "Error On Open", 16, 16},
    {"error-on-start-processing", "Error On Start Processing", 16, 16},
    {"IO2x2", "2x2", 2, 2},
    {"IO4x4", "4x4", 4, 4},
    {"IO6x6", "6x6", 6, 6},
    {"IO8x8", "8x8", 8, 8},
    {"IO10x10", "10x10", 10, 10},
    {"IO12x12", "12x12", 12, 12},
    {"IO12x16", "12x16", 12, 16},
    {"IO14x14", "14x14", 14, 14},
};

void DummyAudioHostApi::getSelectableDevices() {
    base::core::String const empty;
    // The display name goes before the identifier here, the reverse of the table's order.
    for (DeviceDescription const& device : DEVICES)
        addSelectableDeviceFromEngine(base::core::String(device.displayName), base::core::String(device.identifier),
                                      SelectableAudioDeviceState::ACTIVE, empty, empty, empty);
}

void DummyAudioHostApi::updateDeviceMetadata(AudioIoDevice* audioIoDevice) {
    if (!audioIoDevice)
        return;
    audioIoDevice->setSupportedSampleRates({44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600,
                                            768000, 1411200, 1536000});
    // These hold unless a table row matches below.
    int32_t inputs = DEFAULT_CHANNEL_COUNT;
    int32_t outputs = DEFAULT_CHANNEL_COUNT;
    for (DeviceDescription const& device : DEVICES) {
        if (is(audioIoDevice->getIdentifier(), device.identifier)) {
            inputs = device.inputCount;
            outputs = device.outputCount;
        }
    }
    audioIoDevice->setInputCount(inputs);
    audioIoDevice->setOutputCount(outputs);
    audioIoDevice->setActiveInputLatency(0);
    audioIoDevice->setActiveOutputLatency(0);
    audioIoDevice->setBlockSizeRange(256, 8, 2048, 1, false);
}

// The long argument is ignored; the device is built from the current selection, and having none
// ends in an IOException.
base::core::SmartPtr<engine::IoDevice> DummyAudioHostApi::createDeviceInstance(long) {
    AudioIoDevice* selected = getSelectedAudioDevice();
    if (!selected)
        throw base::core::IOException(base::core::String("No device selected."));
    base::core::SmartPtr<DummyAudioHostApiIoDevice> device(
        new DummyAudioHostApiIoDevice(truncatedRate(selected->getSelectedSampleRate()), selected->getSelectedBlockSize()));
    base::core::String const& identifier = selected->getIdentifier();
    // Devices not named here, such as "testing" and the IO entries, run without real-time pacing.
    if (is(identifier, "real-time-4x"))
        device->setIsRealTime(true, 4.0);
    else if (is(identifier, "real-time"))
        device->setIsRealTime(true, 1.0);
    else
        device->setIsRealTime(false, 1.0);
    // Both flags are set for whichever device was chosen, so they are false except for the one
    // entry that each names.
    device->setShouldSimulateErrorOnOpen(is(identifier, "error-on-open"));
    device->setShouldSimulateErrorOnStartProcessing(is(identifier, "error-on-start-processing"));
    // device keeps its own reference until the returned pointer has been made from the raw one, so
    // the object survives the handover.
    return base::core::SmartPtr<engine::IoDevice>(device.get());
}

} // namespace mvr::preferences

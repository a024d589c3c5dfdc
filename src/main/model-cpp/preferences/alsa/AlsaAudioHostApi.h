// The host API that drives sound cards directly through libasound. It lists one endpoint per PCM device
// of every card that has a playback stream, probes a device's channels, rates and period sizes for the
// application, and creates the AlsaIoDevice of the selected model device.
//
// An endpoint is known to the application by its identifier (card name;PCM name;components;driver;
// occurrence of the card name;PCM device number); the hardware name "hw:card,device" behind it is looked
// up again at every probe and open, so that renumbered cards are still found.
//
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_preferences/AlsaAudioHostApiBase.h"

#include <functional>
#include <string>

namespace mvr::preferences {

class AlsaLibrary;

class AlsaAudioHostApi : public AlsaAudioHostApiBase {
public:
    // Receives display name, endpoint identifier and hardware name; false stops the enumeration.
    using PcmDeviceCallback = std::function<bool(std::string const& displayName, std::string const& identifier,
                                                 std::string const& hardwareName)>;

    AlsaAudioHostApi();
    ~AlsaAudioHostApi() override;

    // Loaded; the selected device is probed, and a selection that cannot be probed is cleared.
    void loadApi() override;
    void unloadApi() override;
    // "begin_adding...", one "add_selectable_device_from_engine" per PCM device, "finish_adding...".
    void getSelectableDevices() override;
    // Probes the device: channel counts, the rates both directions accept, the period-size range.
    // Throws base::core::IOException with the ALSA step that failed.
    void updateDeviceMetadata(AudioIoDevice* audioIoDevice) override;
    void showDriverConfigurationPanel(AudioIoDevice* audioIoDevice);
    // A closed AlsaIoDevice of the selected device; throws base::core::IOException "No ALSA device
    // selected." without one.
    base::core::SmartPtr<engine::IoDevice> createDeviceInstance(long nativeParentWindowHandle) override;

    // The library the API and its devices call; libasound itself unless a test puts another in.
    void setAlsaLibrary(base::core::SmartPtr<AlsaLibrary> library);
    base::core::SmartPtr<AlsaLibrary> getAlsaLibrary() const;

    // Every PCM device of every card in card order (messages about cards and devices that cannot be read
    // go to the error stream).
    static void enumerateAlsaPcmDevices(AlsaLibrary& library, PcmDeviceCallback const& callback);
    // The hardware name of the endpoint identifier, empty when no card provides it.
    static std::string findAlsaHardwareName(AlsaLibrary& library, std::string const& identifier);

private:
    base::core::SmartPtr<AlsaLibrary> mLibrary;
};

} // namespace mvr::preferences

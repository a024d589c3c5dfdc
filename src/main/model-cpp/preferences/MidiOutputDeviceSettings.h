// A device's MIDI clock and timecode output settings; the engine only registers the class.
#pragma once

#include "model-gen/mavro_preferences/MidiOutputDeviceSettingsBase.h"

namespace mvr::preferences {

class MidiOutputDeviceSettings : public MidiOutputDeviceSettingsBase {
public:
    MidiOutputDeviceSettings() = default;
    ~MidiOutputDeviceSettings() override = default;
};

} // namespace mvr::preferences

// A device's on/off value: a boolean value atom that follows small modulation, so that a modulator can
// switch a device with the faintest signal. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceEnabledValueAtomBase.h"

namespace mvr::core {

class DeviceEnabledValueAtom : public DeviceEnabledValueAtomBase {
public:
    DeviceEnabledValueAtom() = default;
    ~DeviceEnabledValueAtom() override;

    bool shouldSwitchDirectlyOnModulation() const override { return true; }
};

} // namespace mvr::core

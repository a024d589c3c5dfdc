// An absolute hardware control (knob, fader): its value goes to its node (message 4) when the
// application sets it, and comes back from the node (message 4) when the engine's MIDI input moved it.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AbsoluteHardwareControlBase.h"

namespace mvr::core {

class AbsoluteHardwareControl : public AbsoluteHardwareControlBase {
public:
    AbsoluteHardwareControl() = default;
    ~AbsoluteHardwareControl() override;

    EngineObjectNode* doCreateNode() override;
    void doSetValue(double value) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
};

} // namespace mvr::core

// MIDI ports: engine port type 11. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MidiPortBase.h"

namespace mvr::core {

class MidiPort : public MidiPortBase {
public:
    MidiPort() = default;
    ~MidiPort() override;

    engine::PortType getEnginePort() const override { return 11; }
};

} // namespace mvr::core

// Note ports: engine port type 12. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NotePortBase.h"

namespace mvr::core {

class NotePort : public NotePortBase {
public:
    static constexpr engine::PortType NOTES = 12;

    NotePort() = default;
    ~NotePort() override;

    engine::PortType getEnginePort() const override { return NOTES; }
};

} // namespace mvr::core

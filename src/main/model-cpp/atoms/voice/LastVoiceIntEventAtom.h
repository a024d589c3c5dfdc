// The last-voice atom for integer events. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LastVoiceIntEventAtomBase.h"

namespace mvr::common_atoms {

class LastVoiceIntEventAtom : public LastVoiceIntEventAtomBase {
public:
    static constexpr engine::PortType PORT_TYPE = 13;

    LastVoiceIntEventAtom() = default;
    ~LastVoiceIntEventAtom() override = default;

    engine::PortType getPortType() const override { return PORT_TYPE; }
};

} // namespace mvr::common_atoms

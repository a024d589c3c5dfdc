// A last-voice atom passes on the output of the most recently started voice that still plays (audio or
// events): a polyphonic signal made monophonic without mixing. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LastVoiceAtomBase.h"
#include "src/main/cpp/port/PortType.h"

namespace mvr::common_atoms {

class LastVoiceAtom : public LastVoiceAtomBase {
public:
    LastVoiceAtom() = default;
    ~LastVoiceAtom() override = default;

    // The port type of the node's input and output; 29 for none.
    virtual engine::PortType getPortType() const = 0;
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms

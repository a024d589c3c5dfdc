// The groove's accent phase: a special decimal value atom that adds nothing of its own. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/GrooveAccentPhaseValueAtomBase.h"

namespace mvr::core {

class GrooveAccentPhaseValueAtom : public GrooveAccentPhaseValueAtomBase {
public:
    GrooveAccentPhaseValueAtom() = default;
    ~GrooveAccentPhaseValueAtom() override = default;
};

} // namespace mvr::core

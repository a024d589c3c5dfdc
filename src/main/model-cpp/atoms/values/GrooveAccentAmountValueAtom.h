// The groove's accent amount: a special decimal value atom that adds nothing of its own. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/GrooveAccentAmountValueAtomBase.h"

namespace mvr::core {

class GrooveAccentAmountValueAtom : public GrooveAccentAmountValueAtomBase {
public:
    GrooveAccentAmountValueAtom() = default;
    ~GrooveAccentAmountValueAtom() override = default;
};

} // namespace mvr::core

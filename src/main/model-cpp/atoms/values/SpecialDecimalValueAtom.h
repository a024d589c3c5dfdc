// The parent of the mixer's and the transport's fixed decimal parameters (volume, pan, send, tempo, groove,
// cue mix, crossfade): a decimal value atom whose value type travels with the object only when it is
// read (never written). It adds no behaviour. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SpecialDecimalValueAtomBase.h"

namespace mvr::core {

class SpecialDecimalValueAtom : public SpecialDecimalValueAtomBase {
public:
    SpecialDecimalValueAtom() = default;
    ~SpecialDecimalValueAtom() override = default;
};

} // namespace mvr::core

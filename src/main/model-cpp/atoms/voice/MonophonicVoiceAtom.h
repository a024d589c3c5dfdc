// The base of the voice atoms that run once per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MonophonicVoiceAtomBase.h"

namespace mvr::common_atoms {

class MonophonicVoiceAtom : public MonophonicVoiceAtomBase {
public:
    MonophonicVoiceAtom() = default;
    ~MonophonicVoiceAtom() override = default;
};

} // namespace mvr::common_atoms

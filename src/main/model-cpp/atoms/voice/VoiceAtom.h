// The common base of the voice atoms, which open and close the polyphonic part of a modular device.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/VoiceAtomBase.h"

namespace mvr::common_atoms {

class VoiceAtom : public VoiceAtomBase {
public:
    VoiceAtom() = default;
    ~VoiceAtom() override = default;
};

} // namespace mvr::common_atoms

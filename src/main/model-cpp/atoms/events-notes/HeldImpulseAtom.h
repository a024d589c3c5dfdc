// Holds each event's value on an audio output for the hold time; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/HeldImpulseAtomBase.h"

namespace mvr::common_atoms {

class HeldImpulseAtom : public HeldImpulseAtomBase {
public:
    HeldImpulseAtom() = default;
    ~HeldImpulseAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

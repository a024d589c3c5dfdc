// Scales a signal by a velocity over a range in decibels; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/VelocityAmpMultiplierAtomBase.h"

namespace mvr::common_atoms {

class VelocityAmpMultiplierAtom : public VelocityAmpMultiplierAtomBase {
public:
    VelocityAmpMultiplierAtom() = default;
    ~VelocityAmpMultiplierAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

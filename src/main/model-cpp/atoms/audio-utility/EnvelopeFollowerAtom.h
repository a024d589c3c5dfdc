// Follows the level of a signal with separate attack and release times; one processor per voice. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_common_atoms/EnvelopeFollowerAtomBase.h"

namespace mvr::common_atoms {

class EnvelopeFollowerAtom : public EnvelopeFollowerAtomBase {
public:
    EnvelopeFollowerAtom() = default;
    ~EnvelopeFollowerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

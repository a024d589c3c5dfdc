// The reciprocal estimate of its input; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ReciprocalAtomBase.h"

namespace mvr::common_atoms {

class ReciprocalAtom : public ReciprocalAtomBase {
public:
    ReciprocalAtom() = default;
    ~ReciprocalAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

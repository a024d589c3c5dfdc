// The 4-pole ladder low-pass; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/MoogLpfAtomBase.h"

namespace mvr::common_atoms {

class MoogLpfAtom : public MoogLpfAtomBase {
public:
    MoogLpfAtom() = default;
    ~MoogLpfAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

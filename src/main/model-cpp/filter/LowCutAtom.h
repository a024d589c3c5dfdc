// The low-cut atom; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LowCutAtomBase.h"

namespace mvr::common_atoms {

class LowCutAtom : public LowCutAtomBase {
public:
    LowCutAtom() = default;
    ~LowCutAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

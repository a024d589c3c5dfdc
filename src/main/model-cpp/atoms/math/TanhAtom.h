// The hyperbolic tangent of its input; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/TanhAtomBase.h"

namespace mvr::common_atoms {

class TanhAtom : public TanhAtomBase {
public:
    TanhAtom() = default;
    ~TanhAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

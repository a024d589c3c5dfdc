// Bends a signal in 0 to 1 by an amount; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/BendCurveAtomBase.h"

namespace mvr::common_atoms {

class BendCurveAtom : public BendCurveAtomBase {
public:
    BendCurveAtom() = default;
    ~BendCurveAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

// Its first input held between a lower and an upper bound; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LimitRangeAtomBase.h"

namespace mvr::common_atoms {

class LimitRangeAtom : public LimitRangeAtomBase {
public:
    LimitRangeAtom() = default;
    ~LimitRangeAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

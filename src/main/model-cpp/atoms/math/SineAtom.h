// The sine of its input in radians; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/SineAtomBase.h"

namespace mvr::common_atoms {

class SineAtom : public SineAtomBase {
public:
    SineAtom() = default;
    ~SineAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

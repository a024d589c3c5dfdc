// A sample-rate triangle between -1 and 1; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/TriangleLfoAtomBase.h"

namespace mvr::common_atoms {

class TriangleLfoAtom : public TriangleLfoAtomBase {
public:
    TriangleLfoAtom() = default;
    ~TriangleLfoAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

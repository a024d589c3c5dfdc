// Opens and closes a gate from an audio level; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/GateDetectorAtomBase.h"

namespace mvr::common_atoms {

class GateDetectorAtom : public GateDetectorAtomBase {
public:
    GateDetectorAtom() = default;
    ~GateDetectorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

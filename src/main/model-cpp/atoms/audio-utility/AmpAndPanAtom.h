// Volume and pan: the engine's mixer-module processor; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/AmpAndPanAtomBase.h"

namespace mvr::common_atoms {

class AmpAndPanAtom : public AmpAndPanAtomBase {
public:
    AmpAndPanAtom() = default;
    ~AmpAndPanAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

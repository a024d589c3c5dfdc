// The vibrato's delay-time modulation; one processor per voice, which takes the time range when made and
// follows later changes through its node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/VibratoDelaytimeModulationAtomBase.h"

namespace mvr::common_atoms {

class VibratoDelaytimeModulationAtom : public VibratoDelaytimeModulationAtomBase {
public:
    VibratoDelaytimeModulationAtom() = default;
    ~VibratoDelaytimeModulationAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

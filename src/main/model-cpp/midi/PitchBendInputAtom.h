// The pitch-bend input atom: the pitch-bend messages of the first MIDI channel that reach a modular device,
// as a smooth signal from -range to +range. Its "range" is read when a processor is made, so a change
// reaches only the processors made afterwards. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PitchBendInputAtomBase.h"

namespace mvr::common_atoms {

class PitchBendInputAtom : public PitchBendInputAtomBase {
public:
    PitchBendInputAtom() = default;
    ~PitchBendInputAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

// Shifts every frequency of a signal by a number of hertz; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/FrequencyShifterAtomBase.h"

namespace mvr::common_atoms {

class FrequencyShifterAtom : public FrequencyShifterAtomBase {
public:
    FrequencyShifterAtom() = default;
    ~FrequencyShifterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

// Triggers at the frequency of a pitch input; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/TimerAtomBase.h"

namespace mvr::common_atoms {

class TimerAtom : public TimerAtomBase {
public:
    TimerAtom() = default;
    ~TimerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

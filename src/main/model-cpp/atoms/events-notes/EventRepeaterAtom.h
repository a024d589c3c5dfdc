// Repeats each event at a period for a duration; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/EventRepeaterAtomBase.h"

namespace mvr::common_atoms {

class EventRepeaterAtom : public EventRepeaterAtomBase {
public:
    EventRepeaterAtom() = default;
    ~EventRepeaterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

// Passes its events while its bool input is true; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/EventSwitchAtomBase.h"

namespace mvr::common_atoms {

class EventSwitchAtom : public EventSwitchAtomBase {
public:
    EventSwitchAtom() = default;
    ~EventSwitchAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

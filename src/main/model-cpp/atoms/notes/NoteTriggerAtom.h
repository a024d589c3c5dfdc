// Emits a plain event at every note-on; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NoteTriggerAtomBase.h"

namespace mvr::common_atoms {

class NoteTriggerAtom : public NoteTriggerAtomBase {
public:
    NoteTriggerAtom() = default;
    ~NoteTriggerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms

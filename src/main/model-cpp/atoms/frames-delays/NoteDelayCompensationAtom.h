// Delays note events by "compensation_delay" whole samples. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NoteDelayCompensationAtomBase.h"

namespace mvr::common_atoms {

class NoteDelayCompensationAtom : public NoteDelayCompensationAtomBase {
public:
    NoteDelayCompensationAtom() = default;
    ~NoteDelayCompensationAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    mvr::core::EngineObjectNode* doCreateNode() override;
    // Stores a different delay, then sends the delay (with lines made for it) on every call.
    void doSetCompensationDelay(int32_t delay) override;
};

} // namespace mvr::common_atoms

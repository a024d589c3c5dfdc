// Delays audio by "compensation_delay" whole samples, to line a path up with a later one. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/DelayCompensationAtomBase.h"

namespace mvr::common_atoms {

class DelayCompensationAtom : public DelayCompensationAtomBase {
public:
    DelayCompensationAtom() = default;
    ~DelayCompensationAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    mvr::core::EngineObjectNode* doCreateNode() override;
    // Stores a different delay, then sends the delay (with lines made for it) on every call.
    void doSetCompensationDelay(int32_t delay) override;
};

} // namespace mvr::common_atoms

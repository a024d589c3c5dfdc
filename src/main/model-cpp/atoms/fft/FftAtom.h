// The forward FFT atom: turns its signal into spectrum events, frames overlapping by its overlap.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/FftAtomBase.h"

namespace mvr::common_atoms {

class FftAtom : public FftAtomBase {
public:
    FftAtom() = default;
    ~FftAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // The node keeps the effective order the atom has now; a later order reaches only new nodes.
    mvr::core::EngineObjectNode* doCreateNode() override;
    // Stores a different overlap and sends it to the processors on every call.
    void doSetOverlap(double overlap) override;
};

} // namespace mvr::common_atoms

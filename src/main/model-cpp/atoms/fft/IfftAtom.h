// The inverse FFT atom: turns spectrum events back into a signal. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/IfftAtomBase.h"

namespace mvr::common_atoms {

class IfftAtom : public IfftAtomBase {
public:
    IfftAtom() = default;
    ~IfftAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // The node keeps the effective order the atom has now; a later order reaches only new nodes.
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms

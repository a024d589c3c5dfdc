// The base of the atoms whose transfer curve the application draws: the display ranges, the engine's levels and the
// analysis helper through which the application watches the input. No change reaches the node; the node, of its own
// kind, owns the helper's node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/TransferFunctionAtomBase.h"

namespace mvr::common_atoms {

class TransferFunctionAtom : public TransferFunctionAtomBase {
public:
    TransferFunctionAtom() = default;
    ~TransferFunctionAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms

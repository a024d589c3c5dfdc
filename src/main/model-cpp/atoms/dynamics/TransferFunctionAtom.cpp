/*
 * Supplies the two engine-side counterparts of a transfer-function atom: a creator for its
 * processor and a freshly allocated node, to which the atom keeps no pointer here.
 */
#include "src/main/model-cpp/atoms/dynamics/TransferFunctionAtom.h"

#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"
#include "src/main/model-cpp/atoms/dynamics/TransferFunctionAtomAtomNode.h"

namespace mvr::common_atoms {

TransferFunctionAtom::~TransferFunctionAtom() = default;

engine::ProcessorCreator TransferFunctionAtom::getProcessorCreator() const {
    return engine::processorCreator<TransferFunctionAtomProcessor>();
}

mvr::core::EngineObjectNode* TransferFunctionAtom::doCreateNode() {
    return new TransferFunctionAtomAtomNode(this);
}

} // namespace mvr::common_atoms

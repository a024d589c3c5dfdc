#include "src/main/model-cpp/atoms/TransferFunctionAtom.h"

#include "src/main/model-cpp/atoms/DynamicsAtomProcessors.h"
#include "src/main/model-cpp/atoms/TransferFunctionAtomAtomNode.h"

namespace mvr::common_atoms {

TransferFunctionAtom::~TransferFunctionAtom() = default;

engine::ProcessorCreator TransferFunctionAtom::getProcessorCreator() const {
    return engine::processorCreator<TransferFunctionAtomProcessor>();
}

mvr::core::EngineObjectNode* TransferFunctionAtom::doCreateNode() {
    return new TransferFunctionAtomAtomNode(this);
}

} // namespace mvr::common_atoms

#include "src/main/model-cpp/atoms/TransferFunctionAtomAtomNode.h"

#include "src/main/model-cpp/atoms/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/atoms/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/TransferFunctionAtom.h"

namespace mvr::common_atoms {

TransferFunctionAtomAtomNode::TransferFunctionAtomAtomNode(TransferFunctionAtom const* atom) : AbstractAtomNode(atom) {
    mHelper = mvr::core::EngineSharedMemoryHelperNode::createEmbedded(atom->getEngineAnalysisHelper(), this,
                                                                      SET_UPDATED_BY_ENGINE);
}

TransferFunctionAtomAtomNode::~TransferFunctionAtomAtomNode() = default;

} // namespace mvr::common_atoms

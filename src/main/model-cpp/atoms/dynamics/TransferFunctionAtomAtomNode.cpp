/*
 * Builds the atom's node and, inside it, the node of the analysis helper, whose message number is
 * handed over at creation.
 */
#include "src/main/model-cpp/atoms/dynamics/TransferFunctionAtomAtomNode.h"

#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/atoms/dynamics/TransferFunctionAtom.h"

namespace mvr::common_atoms {

TransferFunctionAtomAtomNode::TransferFunctionAtomAtomNode(TransferFunctionAtom const* atom) : AbstractAtomNode(atom) {
    mHelper = mvr::core::EngineSharedMemoryHelperNode::createEmbedded(atom->getEngineAnalysisHelper(), this,
                                                                      SET_UPDATED_BY_ENGINE);
}

// Defaulted here because unique_ptr needs the complete helper node type to delete it, and the
// header just declares that type.
TransferFunctionAtomAtomNode::~TransferFunctionAtomAtomNode() = default;

} // namespace mvr::common_atoms

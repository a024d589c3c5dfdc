/*
 * Finds the memory a readout is written to, for the analysis nodes built on it.
 */
#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"

namespace mvr::core {

// The cast yields null when the helper's node is of another kind.
SharedMemoryAnalysisAtomNode::SharedMemoryAnalysisAtomNode(EngineObject const* atom)
    : AnalysisAtomNode(atom), mHelper(dynamic_cast<EngineSharedMemoryHelperNode*>(getAnalysisHelperNode())) {}

SharedMemoryAnalysisAtomNode::~SharedMemoryAnalysisAtomNode() = default;

void* SharedMemoryAnalysisAtomNode::getRecord(uint64_t bytes) const {
    // A block set directly wins over the helper's, and bytes is then ignored.
    if (mSharedMemory != nullptr)
        return mSharedMemory;
    return mHelper != nullptr ? mHelper->getAddress(bytes) : nullptr;
}

} // namespace mvr::core

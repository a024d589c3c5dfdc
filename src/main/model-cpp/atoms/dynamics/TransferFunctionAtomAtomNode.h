// The node of the transfer-function atoms (the gate and dynamics gain computers among them): an atom node
// that also owns the node of its atom's analysis helper, built with it and destroyed with it. The helper's
// node tells it the application's switch of the readout as message 0, which goes on to the processors.
// Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <memory>

namespace mvr::core {
class EngineSharedMemoryHelperNode;
} // namespace mvr::core

namespace mvr::common_atoms {

class TransferFunctionAtom;

class alignas(64) TransferFunctionAtomAtomNode final : public mvr::core::AbstractAtomNode {
public:
    static constexpr unsigned int SET_UPDATED_BY_ENGINE = 0;

    explicit TransferFunctionAtomAtomNode(TransferFunctionAtom const* atom);
    ~TransferFunctionAtomAtomNode() override;

    // Null when the atom holds no helper.
    mvr::core::EngineSharedMemoryHelperNode* getAnalysisHelperNode() const { return mHelper.get(); }

private:
    std::unique_ptr<mvr::core::EngineSharedMemoryHelperNode> mHelper;
};

} // namespace mvr::common_atoms

#include "src/main/model-cpp/atoms/IfftAtom.h"

#include "src/main/model-cpp/atoms/FftAtomProcessors.h"
#include "src/main/model-cpp/atoms/IfftAtomNode.h"

namespace mvr::common_atoms {

IfftAtom::~IfftAtom() = default;

mvr::core::EngineObjectNode* IfftAtom::doCreateNode() {
    return new IfftAtomNode(this, getEffectiveFFTOrder());
}

engine::ProcessorCreator IfftAtom::getProcessorCreator() const {
    return engine::processorCreator<IfftAtomProcessor>();
}

} // namespace mvr::common_atoms

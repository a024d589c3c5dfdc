/*
 * Connects the inverse FFT atom to the engine, with a factory for its processors and a node that
 * holds the effective FFT order.
 */
#include "src/main/model-cpp/atoms/fft/IfftAtom.h"

#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"
#include "src/main/model-cpp/atoms/fft/IfftAtomNode.h"

namespace mvr::common_atoms {

IfftAtom::~IfftAtom() = default;

mvr::core::EngineObjectNode* IfftAtom::doCreateNode() {
    return new IfftAtomNode(this, getEffectiveFFTOrder());
}

engine::ProcessorCreator IfftAtom::getProcessorCreator() const {
    return engine::processorCreator<IfftAtomProcessor>();
}

} // namespace mvr::common_atoms

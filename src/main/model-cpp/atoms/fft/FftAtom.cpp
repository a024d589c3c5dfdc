/*
 * Builds the forward FFT's node and processors, and sends overlap changes on to processors already
 * running.
 */
#include "src/main/model-cpp/atoms/fft/FftAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/fft/FftAtomNode.h"
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"

namespace mvr::common_atoms {

FftAtom::~FftAtom() = default;

mvr::core::EngineObjectNode* FftAtom::doCreateNode() {
    return new FftAtomNode(this, getEffectiveFFTOrder());
}

engine::ProcessorCreator FftAtom::getProcessorCreator() const {
    return engine::processorCreator<FftAtomProcessor>();
}

void FftAtom::doSetOverlap(double overlap) {
    // NaN fails both comparisons, so it is not stored; it is still sent, and the processor takes
    // it as no overlap.
    if (overlap < getOverlap() || overlap > getOverlap())
        FftAtomBase::doSetOverlap(overlap);
    sendMessage(FftAtomProcessor::SET_OVERLAP_MESSAGE, engine::Arguments::createWithDouble(overlap));
}

} // namespace mvr::common_atoms

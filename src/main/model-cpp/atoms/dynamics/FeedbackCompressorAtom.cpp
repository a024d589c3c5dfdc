/*
 * Connects the atom to the audio side: the creator it returns is for
 * FeedbackCompressorAtomProcessor, which outputs both signal and gain.
 */
#include "src/main/model-cpp/atoms/dynamics/FeedbackCompressorAtom.h"

#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

FeedbackCompressorAtom::~FeedbackCompressorAtom() = default;

engine::ProcessorCreator FeedbackCompressorAtom::getProcessorCreator() const {
    return engine::processorCreator<FeedbackCompressorAtomProcessor>();
}

} // namespace mvr::common_atoms

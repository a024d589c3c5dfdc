/*
 * Names BendCurveAtomProcessor, which comes from the audio utility atoms' header, as the processor
 * type created for this atom.
 */
#include "src/main/model-cpp/atoms/math/BendCurveAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

namespace mvr::common_atoms {

BendCurveAtom::~BendCurveAtom() = default;

engine::ProcessorCreator BendCurveAtom::getProcessorCreator() const {
    return engine::processorCreator<BendCurveAtomProcessor>();
}

} // namespace mvr::common_atoms

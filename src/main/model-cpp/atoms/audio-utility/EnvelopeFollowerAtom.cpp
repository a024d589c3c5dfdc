/*
 * Hands the engine a creator for EnvelopeFollowerProcessor; the smoothed power lives in that
 * processor, so the atom itself holds no signal state.
 */
#include "src/main/model-cpp/atoms/audio-utility/EnvelopeFollowerAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

namespace mvr::common_atoms {

EnvelopeFollowerAtom::~EnvelopeFollowerAtom() = default;

engine::ProcessorCreator EnvelopeFollowerAtom::getProcessorCreator() const {
    return engine::processorCreator<EnvelopeFollowerProcessor>();
}

} // namespace mvr::common_atoms

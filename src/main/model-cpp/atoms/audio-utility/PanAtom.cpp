/*
 * Returns the creator for PanAtomProcessor, where the gains for both sides are worked out per
 * frame.
 */
#include "src/main/model-cpp/atoms/audio-utility/PanAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

namespace mvr::common_atoms {

PanAtom::~PanAtom() = default;

engine::ProcessorCreator PanAtom::getProcessorCreator() const {
    return engine::processorCreator<PanAtomProcessor>();
}

} // namespace mvr::common_atoms

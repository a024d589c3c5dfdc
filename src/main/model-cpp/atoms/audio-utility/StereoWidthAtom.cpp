/*
 * Names the processor class for the stereo width atom here, so the atom's header needs no
 * processor header.
 */
#include "src/main/model-cpp/atoms/audio-utility/StereoWidthAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

namespace mvr::common_atoms {

StereoWidthAtom::~StereoWidthAtom() = default;

engine::ProcessorCreator StereoWidthAtom::getProcessorCreator() const {
    return engine::processorCreator<StereoWidthAtomProcessor>();
}

} // namespace mvr::common_atoms

/*
 * Links the velocity atom to its processor class; the scaling itself is done there, and the atom
 * only supplies the creator.
 */
#include "src/main/model-cpp/atoms/audio-utility/VelocityAmpMultiplierAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

namespace mvr::common_atoms {

VelocityAmpMultiplierAtom::~VelocityAmpMultiplierAtom() = default;

engine::ProcessorCreator VelocityAmpMultiplierAtom::getProcessorCreator() const {
    return engine::processorCreator<VelocityAmpMultiplierAtomProcessor>();
}

} // namespace mvr::common_atoms

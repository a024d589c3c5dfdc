/*
 * Connects the atom to the audio side: the creator it returns is for GainDetectorAtomProcessor,
 * which follows the signal's envelope.
 */
#include "src/main/model-cpp/atoms/dynamics/GainDetectorAtom.h"

#include "src/main/model-cpp/atoms/dynamics/DynamicsAtomProcessors.h"

namespace mvr::common_atoms {

GainDetectorAtom::~GainDetectorAtom() = default;

engine::ProcessorCreator GainDetectorAtom::getProcessorCreator() const {
    return engine::processorCreator<GainDetectorAtomProcessor>();
}

} // namespace mvr::common_atoms

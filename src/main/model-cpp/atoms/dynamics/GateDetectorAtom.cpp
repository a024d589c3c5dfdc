/*
 * Connects the atom to the audio side by returning the creator for GateDetectorAtomProcessor,
 * which has its own header.
 */
#include "src/main/model-cpp/atoms/dynamics/GateDetectorAtom.h"

#include "src/main/model-cpp/atoms/dynamics/GateDetectorAtomProcessor.h"

namespace mvr::common_atoms {

GateDetectorAtom::~GateDetectorAtom() = default;

engine::ProcessorCreator GateDetectorAtom::getProcessorCreator() const {
    return engine::processorCreator<GateDetectorAtomProcessor>();
}

} // namespace mvr::common_atoms

/*
 * Names DestinationAtomProcessor as the processor type the engine creates for a destination atom.
 */
#include "src/main/model-cpp/device/DestinationAtom.h"

namespace mvr::core {

DestinationAtom::~DestinationAtom() = default;

engine::ProcessorCreator DestinationAtom::getProcessorCreator() const {
    return engine::processorCreator<DestinationAtomProcessor>();
}

} // namespace mvr::core

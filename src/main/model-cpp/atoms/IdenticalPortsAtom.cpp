/*
 * Supplies the creator of IdenticalPortsAtomProcessor, which applies to a subclass that does not
 * override getProcessorCreator().
 */
#include "src/main/model-cpp/atoms/IdenticalPortsAtom.h"

#include "src/main/model-cpp/atoms/IdenticalPortsAtomProcessor.h"

namespace mvr::common_atoms {

IdenticalPortsAtom::~IdenticalPortsAtom() = default;

engine::ProcessorCreator IdenticalPortsAtom::getProcessorCreator() const {
    return engine::processorCreator<IdenticalPortsAtomProcessor>();
}

} // namespace mvr::common_atoms

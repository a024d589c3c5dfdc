/*
 * Gives the engine a creator for the ports-only processor made for this atom class.
 */
#include "src/main/model-cpp/device/SourceOrDestinationAtom.h"

namespace mvr::core {

SourceOrDestinationAtom::~SourceOrDestinationAtom() = default;

engine::ProcessorCreator SourceOrDestinationAtom::getProcessorCreator() const {
    return engine::processorCreator<SourceOrDestinationAtomProcessor>();
}

} // namespace mvr::core

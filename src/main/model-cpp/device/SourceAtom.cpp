/*
 * Gives the engine a creator for the processor type of this atom.
 */
#include "src/main/model-cpp/device/SourceAtom.h"

namespace mvr::core {

SourceAtom::~SourceAtom() = default;

engine::ProcessorCreator SourceAtom::getProcessorCreator() const {
    return engine::processorCreator<SourceAtomProcessor>();
}

} // namespace mvr::core

/*
 * Uses the engine's MoogFilterProcessor directly as the processor of this atom, with no subclass
 * in between.
 */
#include "src/main/model-cpp/filter/MoogLpfAtom.h"

#include "src/main/cpp/processor/MoogFilterProcessor.h"

namespace mvr::common_atoms {

MoogLpfAtom::~MoogLpfAtom() = default;

engine::ProcessorCreator MoogLpfAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::MoogFilterProcessor>();
}

} // namespace mvr::common_atoms

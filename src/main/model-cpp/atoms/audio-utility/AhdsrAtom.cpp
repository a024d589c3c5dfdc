/*
 * Supplies the engine with a creator for AhdsrAtomProcessor, which does the rendering; the atom
 * here only names that type.
 */
#include "src/main/model-cpp/atoms/audio-utility/AhdsrAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/EnvelopeAtomProcessors.h"

namespace mvr::common_atoms {

AhdsrAtom::~AhdsrAtom() = default;

engine::ProcessorCreator AhdsrAtom::getProcessorCreator() const {
    return engine::processorCreator<AhdsrAtomProcessor>();
}

} // namespace mvr::common_atoms

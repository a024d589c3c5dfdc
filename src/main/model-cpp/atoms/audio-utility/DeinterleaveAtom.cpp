/*
 * Supplies the engine with a creator for DeinterleaveProcessor, which does the splitting; the atom
 * here only names that type.
 */
#include "src/main/model-cpp/atoms/audio-utility/DeinterleaveAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

namespace mvr::common_atoms {

DeinterleaveAtom::~DeinterleaveAtom() = default;

engine::ProcessorCreator DeinterleaveAtom::getProcessorCreator() const {
    return engine::processorCreator<DeinterleaveProcessor>();
}

} // namespace mvr::common_atoms

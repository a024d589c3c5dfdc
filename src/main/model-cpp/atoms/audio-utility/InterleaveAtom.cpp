/*
 * Connects the atom to InterleaveProcessor, the class that does the audio work, by returning a
 * creator for it.
 */
#include "src/main/model-cpp/atoms/audio-utility/InterleaveAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

namespace mvr::common_atoms {

InterleaveAtom::~InterleaveAtom() = default;

engine::ProcessorCreator InterleaveAtom::getProcessorCreator() const {
    return engine::processorCreator<InterleaveProcessor>();
}

} // namespace mvr::common_atoms

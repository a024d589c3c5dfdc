/*
 * Supplies the engine with a creator for AudioDelayProcessor, which does the delaying; the atom
 * here only names that type.
 */
#include "src/main/model-cpp/atoms/audio-utility/AudioDelayAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/SmallAudioAtomProcessors.h"

namespace mvr::common_atoms {

AudioDelayAtom::~AudioDelayAtom() = default;

engine::ProcessorCreator AudioDelayAtom::getProcessorCreator() const {
    return engine::processorCreator<AudioDelayProcessor>();
}

} // namespace mvr::common_atoms

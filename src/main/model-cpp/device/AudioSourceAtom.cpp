/*
 * Gives the engine a creator for AudioSourceAtomProcessor, the processor type that runs this atom.
 */
#include "src/main/model-cpp/device/AudioSourceAtom.h"

namespace mvr::core {

AudioSourceAtom::~AudioSourceAtom() = default;

engine::ProcessorCreator AudioSourceAtom::getProcessorCreator() const {
    return engine::processorCreator<AudioSourceAtomProcessor>();
}

} // namespace mvr::core

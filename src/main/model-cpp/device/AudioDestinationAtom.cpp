/*
 * Gives the engine a creator for the ports-only processor that stands for this atom.
 */
#include "src/main/model-cpp/device/AudioDestinationAtom.h"

namespace mvr::core {

AudioDestinationAtom::~AudioDestinationAtom() = default;

engine::ProcessorCreator AudioDestinationAtom::getProcessorCreator() const {
    return engine::processorCreator<AudioDestinationAtomProcessor>();
}

} // namespace mvr::core

/*
 * Connects the multiplexer atom to the engine through a creator for MultiplexerAtomProcessor,
 * which comes from the audio-utility header, not a math one.
 */
#include "src/main/model-cpp/atoms/math/MultiplexerAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

namespace mvr::common_atoms {

MultiplexerAtom::~MultiplexerAtom() = default;

engine::ProcessorCreator MultiplexerAtom::getProcessorCreator() const {
    return engine::processorCreator<MultiplexerAtomProcessor>();
}

} // namespace mvr::common_atoms

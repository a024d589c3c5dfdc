/*
 * Binds the sum atom to SumProcessor, keeping the processor's header out of the atom's own.
 */
#include "src/main/model-cpp/atoms/audio-utility/SumAtom.h"

#include "src/main/model-cpp/atoms/audio-utility/SumProcessor.h"

namespace mvr::core {

SumAtom::~SumAtom() = default;

engine::ProcessorCreator SumAtom::getProcessorCreator() const {
    return engine::processorCreator<SumProcessor>();
}

} // namespace mvr::core

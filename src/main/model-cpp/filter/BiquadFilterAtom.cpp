/*
 * Uses the engine's IIRProcessor directly as the processor of this atom, with no subclass in
 * between.
 */
#include "src/main/model-cpp/filter/BiquadFilterAtom.h"

#include "src/main/cpp/processor/IIRProcessor.h"

namespace mvr::common_atoms {

BiquadFilterAtom::~BiquadFilterAtom() = default;

engine::ProcessorCreator BiquadFilterAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::IIRProcessor>();
}

} // namespace mvr::common_atoms

/*
 * Binds the vibrato's delay-time atom to its processor class and checks at compile time that both
 * sides use the same id for the time range message, so a mismatch stops the build.
 */
#include "src/main/model-cpp/atoms/notes/VibratoDelaytimeModulationAtom.h"

#include "src/main/model-cpp/atoms/notes/VibratoDelaytimeModulationAtomProcessor.h"

namespace mvr::common_atoms {

VibratoDelaytimeModulationAtom::~VibratoDelaytimeModulationAtom() = default;

engine::ProcessorCreator VibratoDelaytimeModulationAtom::getProcessorCreator() const {
    return engine::processorCreator<VibratoDelaytimeModulationAtomProcessor>();
}

// The generated hook sends the processor's message.
static_assert(VibratoDelaytimeModulationAtomProcessor::TIME_RANGE_MESSAGE ==
              VibratoDelaytimeModulationAtomBase::TIME_RANGE_IN_SECONDS_MESSAGE);

} // namespace mvr::common_atoms

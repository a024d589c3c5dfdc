/*
 * Lets the atom use the engine's general BandlimitedImpulseProcessor, so there is no processor
 * class of its own to maintain.
 */
#include "src/main/model-cpp/atoms/events-notes/ImpulseAtom.h"

#include "src/main/cpp/processor/BandlimitedImpulseProcessor.h"

namespace mvr::common_atoms {

ImpulseAtom::~ImpulseAtom() = default;

engine::ProcessorCreator ImpulseAtom::getProcessorCreator() const {
    return engine::processorCreator<engine::BandlimitedImpulseProcessor>();
}

} // namespace mvr::common_atoms

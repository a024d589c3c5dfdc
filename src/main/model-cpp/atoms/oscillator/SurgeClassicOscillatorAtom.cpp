#include "src/main/model-cpp/atoms/oscillator/SurgeClassicOscillatorAtom.h"

namespace mvr::common_atoms {

SurgeClassicOscillatorAtom::~SurgeClassicOscillatorAtom() = default;

engine::ProcessorCreator SurgeClassicOscillatorAtom::getProcessorCreator() const {
    return engine::ProcessorCreator();
}

} // namespace mvr::common_atoms

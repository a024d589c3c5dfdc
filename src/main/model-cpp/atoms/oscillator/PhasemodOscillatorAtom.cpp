#include "src/main/model-cpp/atoms/oscillator/PhasemodOscillatorAtom.h"

namespace mvr::common_atoms {

PhasemodOscillatorAtom::~PhasemodOscillatorAtom() = default;

engine::ProcessorCreator PhasemodOscillatorAtom::getProcessorCreator() const {
    return engine::ProcessorCreator();
}

} // namespace mvr::common_atoms

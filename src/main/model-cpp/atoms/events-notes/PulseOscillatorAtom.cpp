/*
 * Defines only the destructor; processor creation is left to the base class.
 */
#include "src/main/model-cpp/atoms/events-notes/PulseOscillatorAtom.h"

namespace mvr::common_atoms {

PulseOscillatorAtom::~PulseOscillatorAtom() = default;

} // namespace mvr::common_atoms

/*
 * Holds just the atom's destructor, defaulted out of line.
 */
#include "src/main/model-cpp/atoms/event/PulseOscillatorAtom.h"

namespace mvr::common_atoms {

PulseOscillatorAtom::~PulseOscillatorAtom() = default;

} // namespace mvr::common_atoms

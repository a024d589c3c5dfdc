/*
 * Holds nothing but the out-of-line destructor of the nameable modulation source atom.
 */
#include "src/main/model-cpp/atoms/modulation/NameableModulationSourceAtom.h"

namespace mvr::common_atoms {

NameableModulationSourceAtom::~NameableModulationSourceAtom() = default;

} // namespace mvr::common_atoms

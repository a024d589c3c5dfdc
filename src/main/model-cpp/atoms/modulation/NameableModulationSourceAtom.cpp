#include "src/main/model-cpp/atoms/NameableModulationSourceAtom.h"

namespace mvr::common_atoms {

NameableModulationSourceAtom::~NameableModulationSourceAtom() = default;

} // namespace mvr::common_atoms

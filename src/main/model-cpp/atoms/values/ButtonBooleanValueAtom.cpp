/*
 * Defines the class's destructor out of line, in one translation unit.
 */
#include "src/main/model-cpp/atoms/values/ButtonBooleanValueAtom.h"

namespace mvr::common_atoms {

ButtonBooleanValueAtom::~ButtonBooleanValueAtom() = default;

} // namespace mvr::common_atoms

/*
 * Defines the class's destructor out of line, in one translation unit.
 */
#include "src/main/model-cpp/atoms/values/BipolarToggleableDecimalValueAtom.h"

namespace mvr::common_atoms {

BipolarToggleableDecimalValueAtom::~BipolarToggleableDecimalValueAtom() = default;

} // namespace mvr::common_atoms

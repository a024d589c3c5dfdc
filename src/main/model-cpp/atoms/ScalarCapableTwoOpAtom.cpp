/*
 * Defines the atom's virtual destructor out of line; it releases nothing itself.
 */
#include "src/main/model-cpp/atoms/ScalarCapableTwoOpAtom.h"

namespace mvr::common_atoms {

ScalarCapableTwoOpAtom::~ScalarCapableTwoOpAtom() = default;

} // namespace mvr::common_atoms

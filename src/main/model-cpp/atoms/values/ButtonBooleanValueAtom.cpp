#include "src/main/model-cpp/atoms/ButtonBooleanValueAtom.h"

namespace mvr::common_atoms {

ButtonBooleanValueAtom::~ButtonBooleanValueAtom() = default;

} // namespace mvr::common_atoms

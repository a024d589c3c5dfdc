/*
 * Supplies the destructor shared by the indicator lights derived from it.
 */
#include "src/main/model-cpp/analysis/LedAtom.h"

namespace mvr::core {

LedAtom::~LedAtom() = default;

} // namespace mvr::core

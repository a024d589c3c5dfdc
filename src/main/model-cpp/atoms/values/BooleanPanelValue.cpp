/*
 * Defines the class's destructor out of line, in one translation unit.
 */
#include "src/main/model-cpp/atoms/values/BooleanPanelValue.h"

namespace mvr::common_atoms {

BooleanPanelValue::~BooleanPanelValue() = default;

} // namespace mvr::common_atoms

/*
 * Defines the panel value's destructor out of line, with default behaviour.
 */
#include "src/main/model-cpp/atoms/values/PanelValue.h"

namespace mvr::common_atoms {

PanelValue::~PanelValue() = default;

} // namespace mvr::common_atoms

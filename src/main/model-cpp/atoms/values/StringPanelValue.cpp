/*
 * Defines the text component's destructor out of line, with default behaviour.
 */
#include "src/main/model-cpp/atoms/values/StringPanelValue.h"

namespace mvr::common_atoms {

StringPanelValue::~StringPanelValue() = default;

} // namespace mvr::common_atoms

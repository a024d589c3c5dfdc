#include "src/main/model-cpp/atoms/StringPanelValue.h"

namespace mvr::common_atoms {

StringPanelValue::~StringPanelValue() = default;

} // namespace mvr::common_atoms

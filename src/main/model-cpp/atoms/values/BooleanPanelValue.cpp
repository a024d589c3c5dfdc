#include "src/main/model-cpp/atoms/BooleanPanelValue.h"

namespace mvr::common_atoms {

BooleanPanelValue::~BooleanPanelValue() = default;

} // namespace mvr::common_atoms

/*
 * Holds the out-of-line destructor of the common port class.
 */
#include "src/main/model-cpp/port/Port.h"

namespace mvr::core {

Port::~Port() = default;

} // namespace mvr::core

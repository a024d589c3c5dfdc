/*
 * Holds the out-of-line destructor of the integer value ports.
 */
#include "src/main/model-cpp/port/IntegerPort.h"

namespace mvr::core {

IntegerPort::~IntegerPort() = default;

} // namespace mvr::core

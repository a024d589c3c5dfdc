/*
 * Holds the out-of-line destructor of the boolean value ports.
 */
#include "src/main/model-cpp/port/BooleanPort.h"

namespace mvr::core {

BooleanPort::~BooleanPort() = default;

} // namespace mvr::core
